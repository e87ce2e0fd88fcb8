#include "app/MediaSettings.h"

#include "base/diag.h"
#include "download/NameTemplate.h"
#include "ui/MediaOptionsGroup.h"
#include "ui/StyleSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

namespace {
QString optionText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

void unreadable(const QString &key, const QVariant &stored)
{
    diag::out(QStringLiteral("设置值无法识别，使用默认值:"), key, stored.toString());
}
} // namespace

MediaSettings::MediaSettings(QSettings *settings, MediaOptionsGroup *group, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_group(group)
{
    load();
    MediaOptionsGroup *g = group;
    connect(g->quality_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        const quality::Choice c = index == 1 ? quality::Choice::Highest : quality::Choice::Compatible;
        store(qualityKey(), quality::choiceKey(c));
    });
    const auto option = [this](QCheckBox *box, const QString &key) {
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { store(key, optionText(on)); });
    };
    option(g->h265_checkBox, h265Key());
    option(g->cover_checkBox, coverKey());
    option(g->music_checkBox, musicKey());
    option(g->info_checkBox, infoKey());
    connect(g->template_lineEdit, &QLineEdit::editingFinished, this, [this] { templateEdited(); });
}

bool MediaSettings::loadOption(const QString &key, bool fallback)
{
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString();
    if (stored.type() == QVariant::String && (text == QLatin1String("True") || text == QLatin1String("False")))
        return text == QLatin1String("True");
    unreadable(key, stored);
    return fallback;
}

void MediaSettings::load()
{
    MediaOptionsGroup *g = m_group;
    quality::Choice choice = quality::Choice::Compatible;
    const QVariant q = m_settings->value(qualityKey());
    if (q.isValid() && !(q.type() == QVariant::String && quality::choiceFromKey(q.toString(), &choice))) {
        unreadable(qualityKey(), q);
        choice = quality::Choice::Compatible;
    }
    g->quality_comboBox->setCurrentIndex(choice == quality::Choice::Highest ? 1 : 0);
    g->h265_checkBox->setChecked(loadOption(h265Key(), false));
    g->cover_checkBox->setChecked(loadOption(coverKey(), false));
    g->music_checkBox->setChecked(loadOption(musicKey(), false));
    g->info_checkBox->setChecked(loadOption(infoKey(), false));

    const QVariant t = m_settings->value(templateKey());
    m_template.clear();
    if (t.isValid()) {
        const QString text = t.type() == QVariant::String ? t.toString() : QString();
        if (t.type() != QVariant::String || naming::unknownPlaceholder(text))
            unreadable(templateKey(), t);
        else
            m_template = text;
    }
    g->template_lineEdit->setText(m_template);
}

void MediaSettings::store(const QString &key, const QVariant &value)
{
    try {
        m_settings->setValue(key, value);
    } catch (...) {
        diag::out("写入失败");
        return;
    }
    diag::out(QStringLiteral("设置已更新"), key, value.toString());
}

void MediaSettings::templateEdited()
{
    MediaOptionsGroup *g = m_group;
    if (!g)
        return;
    const QString text = g->template_lineEdit->text();
    if (const std::optional<QString> unknown = naming::unknownPlaceholder(text)) {
        // The refused text stays to be corrected (shown red); the stored
        // template remains in force.
        g->template_error_label->setText(QStringLiteral("文件名模板中有未知字段：") + *unknown);
        g->template_lineEdit->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit)
                                            + QStringLiteral("QLineEdit{color:#d03030;}"));
        return;
    }
    g->template_error_label->clear();
    g->template_lineEdit->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit));
    if (text == m_template)
        return;
    m_template = text;
    store(templateKey(), text);
}

MediaOptions MediaSettings::options() const
{
    MediaOptions o;
    if (const MediaOptionsGroup *g = m_group) {
        o.quality = g->quality_comboBox->currentIndex() == 1 ? quality::Choice::Highest : quality::Choice::Compatible;
        o.allowH265 = g->h265_checkBox->isChecked();
        o.saveCover = g->cover_checkBox->isChecked();
        o.saveMusic = g->music_checkBox->isChecked();
        o.saveInfo = g->info_checkBox->isChecked();
    }
    o.nameTemplate = m_template;
    return o;
}
