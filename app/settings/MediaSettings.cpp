#include "app/settings/MediaSettings.h"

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

namespace {
// A stored "True"/"False"; another value gives the default and one line.
bool loadOption(const QSettings &settings, const QString &key, bool fallback)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString();
    if (stored.type() == QVariant::String && (text == QLatin1String("True") || text == QLatin1String("False")))
        return text == QLatin1String("True");
    unreadable(key, stored);
    return fallback;
}
} // namespace

MediaOptions MediaSettings::stored(const QSettings &settings)
{
    MediaOptions o;
    const QVariant q = settings.value(qualityKey());
    if (q.isValid() && !(q.type() == QVariant::String && quality::choiceFromKey(q.toString(), &o.quality))) {
        unreadable(qualityKey(), q);
        o.quality = quality::Choice::Compatible;
    }
    o.allowH265 = loadOption(settings, h265Key(), false);
    o.saveCover = loadOption(settings, coverKey(), false);
    o.saveMusic = loadOption(settings, musicKey(), false);
    o.saveInfo = loadOption(settings, infoKey(), false);
    const QVariant t = settings.value(templateKey());
    if (t.isValid()) {
        const QString text = t.type() == QVariant::String ? t.toString() : QString();
        if (t.type() != QVariant::String || naming::unknownPlaceholder(text))
            unreadable(templateKey(), t);
        else
            o.nameTemplate = text;
    }
    return o;
}

void MediaSettings::load()
{
    MediaOptionsGroup *g = m_group;
    const MediaOptions o = stored(*m_settings);
    g->quality_comboBox->setCurrentIndex(o.quality == quality::Choice::Highest ? 1 : 0);
    g->h265_checkBox->setChecked(o.allowH265);
    g->cover_checkBox->setChecked(o.saveCover);
    g->music_checkBox->setChecked(o.saveMusic);
    g->info_checkBox->setChecked(o.saveInfo);
    m_template = o.nameTemplate;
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
