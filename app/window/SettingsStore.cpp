// The settings store: four keys in section SERVER of the INI file, loaded into
// the settings page at start and written the moment the user changes them.
#include "app/settings/SettingsValues.h"
#include "app/window/Reelwick.h"
#include "base/diag.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

void Reelwick::Material_red(const QString &gaugeoutfit, const QVariant &data_write)
{
    try {
        settings->setValue(QStringLiteral("SERVER/") + gaugeoutfit, data_write);
    } catch (...) {
        diag::out("写入失败");
    }
}

namespace {
std::optional<bool> loadOption(QSettings *settings, const QString &key)
{
    try {
        if (storedOption(settings->value(key))) {
            diag::out("当前为开启");
            return true;
        }
        diag::out("当前为关闭");
        return false;
    } catch (...) {
        diag::out("命名模式加载错误");
        return std::nullopt;
    }
}
} // namespace

std::optional<bool> Reelwick::nameStatus_loading()
{
    return loadOption(settings, QStringLiteral("SERVER/NamingModeStatus"));
}

std::optional<bool> Reelwick::folder_Status_loading()
{
    return loadOption(settings, QStringLiteral("SERVER/Iterationfolder"));
}

void Reelwick::sinx_pu()
{
    QString message;
    const std::optional<int> n = storedThreadCount(settings->value(QStringLiteral("SERVER/Threads")),
                                                   spinBox_th->minimum(), spinBox_th->maximum(), &message);
    if (n) {
        spinBox_th->setValue(*n);
        return;
    }
    diag::out(message);
    spinBox_th->setValue(5);
}

void Reelwick::is_checkstate_save()
{
    const bool on = serial_checkbox->isChecked();
    Material_red(QStringLiteral("NamingModeStatus"), on ? QStringLiteral("True") : QStringLiteral("False"));
    diag::out("保存模式状态已更新", on ? "True" : "False");
}

void Reelwick::is_checkstate_2_subfolder()
{
    const bool on = file_name_is_checkBox->isChecked();
    Material_red(QStringLiteral("Iterationfolder"), on ? QStringLiteral("True") : QStringLiteral("False"));
    diag::out("保存创建子文件夹状态已更新", on ? "True" : "False");
}

void Reelwick::spinBox_th_setting()
{
    const int value = spinBox_th->value();
    Material_red(QStringLiteral("Threads"), value);
    diag::out(value);
}

QString Reelwick::select_folder_location()
{
    // The picker opens at the save folder in use.
    const QString start = lineEdit_2->text();
    const QString path = folderPicker
                             ? folderPicker(start)
                             : QFileDialog::getExistingDirectory(this, QStringLiteral("选择文件夹位置"), start);
    if (path.isEmpty())
        return QString();
    diag::out(QStringLiteral("选择的文件夹位置："), path);
    lineEdit_2->setText(path);
    Material_red(QStringLiteral("save_file"), lineEdit_2->text());
    m_savedFolder = lineEdit_2->text();
    return path;
}

void Reelwick::save_folder_edited()
{
    const QString path = lineEdit_2->text();
    if (path == m_savedFolder)
        return;
    // A folder that is there, or that can be made now, is kept; anything
    // else (empty, a file, no right to create it) gives the field back its
    // stored folder.
    const QFileInfo info(path);
    const bool usable = !path.trimmed().isEmpty() &&
                        (info.isDir() || (!info.exists() && QDir().mkpath(path) && QFileInfo(path).isDir()));
    if (!usable) {
        diag::out(QStringLiteral("保存文件夹不可用，已恢复为："), m_savedFolder, QStringLiteral("输入的是："), path);
        lineEdit_2->setText(m_savedFolder);
        return;
    }
    diag::out(QStringLiteral("选择的文件夹位置："), path);
    Material_red(QStringLiteral("save_file"), path);
    m_savedFolder = path;
}

void Reelwick::load_skip_downloaded()
{
    // Missing: on. Stored like the other boxes, as the text "True" or "False".
    const QVariant stored = settings->value(QStringLiteral("SERVER/SkipDownloaded"));
    skip_downloaded_checkBox->setChecked(!stored.isValid() || storedOption(stored));
    connect(skip_downloaded_checkBox, &QCheckBox::toggled, this, [this] { is_checkstate_skip(); });
}

void Reelwick::is_checkstate_skip()
{
    const bool on = skip_downloaded_checkBox->isChecked();
    Material_red(QStringLiteral("SkipDownloaded"), on ? QStringLiteral("True") : QStringLiteral("False"));
    diag::out("跳过已下载状态已更新", on ? "True" : "False");
}
