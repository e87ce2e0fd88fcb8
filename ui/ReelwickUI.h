/*
 * Gathers, as public pointer members, every layout and widget of the main window, grouped by the
 * page of the stacked widget they sit on, so that the code driving the window reaches each control
 * by name. No member is initialised here, so a pointer gives no usable widget until setupUi has
 * run on a host widget. The pointers are laid out in tree order: the navigation column with its
 * list and two buttons, then the content area whose stacked widget holds the settings,
 * single-parse, batch-parse and about pages.
 */
#pragma once
// The form of the main window: builds the whole widget tree onto a host widget.
#include <QtCore/QVariant>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

class Ui_ReelwickUi {
public:
    QHBoxLayout *horizontalLayout;
    QFrame *frame;
    QHBoxLayout *horizontalLayout_2;
    QWidget *widget;
    QVBoxLayout *verticalLayout;
    QListWidget *listWidget;
    QGridLayout *gridLayout_5;
    QPushButton *version_button;
    QPushButton *protocol_button;
    QWidget *widget_2;
    QHBoxLayout *horizontalLayout_3;
    // Page indices 0 to 3 follow the order of the page groups below, so anything that switches
    // pages by index depends on that order staying fixed.
    QStackedWidget *stackedWidget;
    // settings page (index 0): groups in a scroll area
    QWidget *page;
    QVBoxLayout *verticalLayout_settingsPage;
    QScrollArea *settings_scrollArea;
    QWidget *settings_content;
    QVBoxLayout *verticalLayout_settings;
    // Settings groups are split into a left and a right column inside the scroll area's content
    // widget, so the page scrolls instead of growing the window.
    QHBoxLayout *horizontalLayout_settingsColumns;
    QVBoxLayout *verticalLayout_settingsLeft;
    QVBoxLayout *verticalLayout_settingsRight;
    QGroupBox *groupBox;              // 保存
    QGridLayout *gridLayout_save;
    QLineEdit *lineEdit_2;
    QPushButton *save_button;
    QCheckBox *serial_checkbox;
    QCheckBox *file_name_is_checkBox;
    QCheckBox *skip_downloaded_checkBox;  // skip videos the history knows
    QGroupBox *groupBox_2;            // 下载
    QVBoxLayout *verticalLayout_download;
    QHBoxLayout *horizontalLayout_threads;
    QSpinBox *spinBox_th;
    QLabel *label;
    QLabel *label_2;                  // hidden
    QGroupBox *groupBox_signing;      // 签名
    QHBoxLayout *horizontalLayout_signing;
    QLabel *label_signing;
    QComboBox *comboBox_signing;
    // single-parse page (index 1)
    QWidget *page_2;
    QGridLayout *gridLayout_4;
    QGridLayout *gridLayout_3;
    QTableWidget *tableWidget;
    QGridLayout *gridLayout_2;
    QPushButton *Download_button;
    QPushButton *Clear;
    QProgressBar *progressBar;
    QGridLayout *gridLayout;
    QLineEdit *lineEdit;
    QPushButton *parse;
    QLabel *label_3;
    // batch-parse page (index 2)
    QWidget *page_4;
    QVBoxLayout *verticalLayout_3;
    QVBoxLayout *verticalLayout_2;
    QGridLayout *gridLayout_10;
    QLineEdit *lineEdit_5;
    QPushButton *batch_parse;
    QTableWidget *tableWidget_3;
    QProgressBar *progressBar_3;
    QGridLayout *gridLayout_11;
    QLabel *label_9;
    QDateEdit *dateEdit;
    QLabel *label_8;
    QDateEdit *dateEdit_2;
    QGridLayout *gridLayout_12;
    QPushButton *Download_button_3;
    QPushButton *Clear_3;
    QLabel *label_7;
    // about page (index 3)
    QWidget *page_3;
    QHBoxLayout *horizontalLayout_4;
    QTextBrowser *textBrowser;

    // Has to run once, before any member pointer is used.
    void setupUi(QWidget *ReelwickUi);
    void retranslateUi(QWidget *ReelwickUi);
};

namespace Ui {
// Adds nothing to the form class; it only makes the form reachable under the Ui namespace.
class ReelwickUi : public Ui_ReelwickUi {};
} // namespace Ui
