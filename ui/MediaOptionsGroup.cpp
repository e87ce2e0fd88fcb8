/*
 * Builds the media options group on a two-column grid: quality and H.265 in rows 0 and 1, cover
 * and music side by side in row 2, the details box in row 3, the file-name template in row 4 and
 * its error line in row 5. Every control is parented to the group and named for lookup. Nothing
 * here reads settings or connects signals. Column 1 stretches, so the template edit and the error
 * line take the spare width.
 */
#include "ui/MediaOptionsGroup.h"

#include "ui/StyleSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

MediaOptionsGroup::MediaOptionsGroup(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("media_groupBox"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    auto *qualityLabel = new QLabel(QStringLiteral("画质"), this);
    quality_comboBox = new QComboBox(this);
    quality_comboBox->setObjectName(QStringLiteral("quality_comboBox"));
    // The items take indexes by position: 0 is the compatible 1080p entry and 1 the highest
    // quality.
    quality_comboBox->addItems({QStringLiteral("1080p（兼容）"), QStringLiteral("最高画质")});
    grid->addWidget(qualityLabel, 0, 0);
    // Left alignment keeps the combo at its own width instead of stretching it across column 1.
    grid->addWidget(quality_comboBox, 0, 1, Qt::AlignLeft);
    h265_checkBox = new QCheckBox(QStringLiteral("允许 H.265"), this);
    h265_checkBox->setObjectName(QStringLiteral("h265_checkBox"));
    grid->addWidget(h265_checkBox, 1, 1);

    cover_checkBox = new QCheckBox(QStringLiteral("保存封面"), this);
    cover_checkBox->setObjectName(QStringLiteral("cover_checkBox"));
    music_checkBox = new QCheckBox(QStringLiteral("保存音乐"), this);
    music_checkBox->setObjectName(QStringLiteral("music_checkBox"));
    info_checkBox = new QCheckBox(QStringLiteral("保存作品信息"), this);
    info_checkBox->setObjectName(QStringLiteral("info_checkBox"));
    auto *extras = new QHBoxLayout();
    extras->addWidget(cover_checkBox);
    extras->addSpacing(12);
    extras->addWidget(music_checkBox);
    extras->addStretch(1);
    grid->addLayout(extras, 2, 0, 1, 2);
    grid->addWidget(info_checkBox, 3, 0, 1, 2);

    auto *templateLabel = new QLabel(QStringLiteral("文件名模板"), this);
    template_lineEdit = new QLineEdit(this);
    template_lineEdit->setObjectName(QStringLiteral("template_lineEdit"));
    // The placeholder shows only while the edit is empty and is never its text, so an empty
    // template still reads as empty.
    template_lineEdit->setPlaceholderText(QStringLiteral("{title}"));
    template_lineEdit->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit));
    grid->addWidget(templateLabel, 4, 0);
    grid->addWidget(template_lineEdit, 4, 1);
    template_error_label = new QLabel(this);
    template_error_label->setObjectName(QStringLiteral("template_error_label"));
    template_error_label->setStyleSheet(QStringLiteral("color:#d03030;"));
    template_error_label->setWordWrap(true);
    // Reserves one line's height while empty, so a one-line error does not change the group's
    // height.
    template_error_label->setMinimumHeight(template_error_label->fontMetrics().height());
    grid->addWidget(template_error_label, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}
