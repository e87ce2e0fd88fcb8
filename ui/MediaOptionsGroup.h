#pragma once
// The settings page's group for what a download saves of each post: the
// quality, H.265, the cover, the music, the post's details and the file-name
// template (with the line that says why a template was refused).
#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class MediaOptionsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit MediaOptionsGroup(QWidget *parent = nullptr);

    QComboBox *quality_comboBox;       // "1080p（兼容）", "最高画质"
    QCheckBox *h265_checkBox;          // "允许 H.265"
    QCheckBox *cover_checkBox;         // "保存封面"
    QCheckBox *music_checkBox;         // "保存音乐"
    QCheckBox *info_checkBox;          // "保存作品信息"
    QLineEdit *template_lineEdit;      // "文件名模板"
    QLabel *template_error_label;      // empty, or why the last template was refused
};
