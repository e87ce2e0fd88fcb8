/********************************************************************************
** Form of the main window ReelwickUi: left navigation column, right content
** area with the four pages (settings, single parse, batch parse, about).
**
** Laid out the way Qt Designer's uic writes a form, so that a change made
** in Designer maps onto this file line by line.
********************************************************************************/
#include "ui/ReelwickUI.h"

#include "ui/AboutDocument.h"
#include "ui/RowTable.h"
#include "ui/StyleSheets.h"
#include "ui/TypedDateEdit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

// Builds the whole widget tree in a fixed order: the outer frame, the navigation column, then the
// content stack with its four pages, and only after that sets texts through retranslateUi, picks
// the starting page and connects slots by name. retranslateUi reads list rows and header items by
// index without checking them, so it has to run after all of them exist.
void Ui_ReelwickUi::setupUi(QWidget *ReelwickUi)
{
    ReelwickUi->setObjectName(QString::fromUtf8("ReelwickUi"));
    // Starting size only; the window can be resized afterwards within what the layouts allow.
    ReelwickUi->resize(793, 533);
    // Zero spacing and margins at each outer level let the navigation column and the content area
    // meet each other and the window edges.
    horizontalLayout = new QHBoxLayout(ReelwickUi);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(ReelwickUi);
    frame->setObjectName(QString::fromUtf8("frame"));
    // Each size policy copies hasHeightForWidth from the widget's current policy, so only the
    // growth directions and stretch change.
    QSizePolicy sizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sizePolicy.setHorizontalStretch(0);
    sizePolicy.setVerticalStretch(0);
    sizePolicy.setHeightForWidth(frame->sizePolicy().hasHeightForWidth());
    frame->setSizePolicy(sizePolicy);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(0);
    horizontalLayout_2 = new QHBoxLayout(frame);
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    // navigation column
    widget = new QWidget(frame);
    widget->setObjectName(QString::fromUtf8("widget"));
    QSizePolicy sizePolicy1(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sizePolicy1.setHorizontalStretch(0);
    sizePolicy1.setVerticalStretch(0);
    sizePolicy1.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(sizePolicy1);
    // The navigation column stays between 150 and 180 pixels wide; 16777215 is the toolkit's
    // largest widget size, so height is unbounded.
    widget->setMinimumSize(QSize(150, 0));
    widget->setMaximumSize(QSize(180, 16777215));
    widget->setStyleSheet(QString::fromUtf8(StyleSheets::navigationColumn));
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    listWidget = new QListWidget(widget);
    // Four empty rows whose texts retranslateUi sets by row number 0 to 3, so adding or moving a
    // row here needs the same change there. The rows read single parse, batch parse, settings,
    // about, which is not the stack's page order, so a row number is not a page index.
    QListWidgetItem *__qlistwidgetitem = new QListWidgetItem();
    listWidget->addItem(__qlistwidgetitem);
    QListWidgetItem *__qlistwidgetitem1 = new QListWidgetItem();
    listWidget->addItem(__qlistwidgetitem1);
    QListWidgetItem *__qlistwidgetitem2 = new QListWidgetItem();
    listWidget->addItem(__qlistwidgetitem2);
    QListWidgetItem *__qlistwidgetitem3 = new QListWidgetItem();
    listWidget->addItem(__qlistwidgetitem3);
    listWidget->setObjectName(QString::fromUtf8("listWidget"));
    listWidget->setMaximumSize(QSize(16777215, 16777215));
    listWidget->setStyleSheet(QString::fromUtf8(StyleSheets::navigationList));
    listWidget->setFrameShape(QFrame::NoFrame);
    listWidget->setFrameShadow(QFrame::Plain);

    verticalLayout->addWidget(listWidget);

    gridLayout_5 = new QGridLayout();
    gridLayout_5->setObjectName(QString::fromUtf8("gridLayout_5"));
    gridLayout_5->setHorizontalSpacing(20);
    gridLayout_5->setVerticalSpacing(6);
    // A margin of -1 keeps the style's default on that side; only the left margin is forced to
    // zero.
    gridLayout_5->setContentsMargins(0, -1, -1, -1);
    version_button = new QPushButton(widget);
    version_button->setObjectName(QString::fromUtf8("version_button"));
    QSizePolicy sizePolicy2(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sizePolicy2.setHorizontalStretch(0);
    sizePolicy2.setVerticalStretch(0);
    sizePolicy2.setHeightForWidth(version_button->sizePolicy().hasHeightForWidth());
    version_button->setSizePolicy(sizePolicy2);
    version_button->setMinimumSize(QSize(0, 35));
    version_button->setMaximumSize(QSize(50, 50));
    version_button->setStyleSheet(QString::fromUtf8(StyleSheets::iconButton));
    // These two buttons start with empty text, and retranslateUi sets none for them.
    version_button->setText(QString::fromUtf8(""));

    gridLayout_5->addWidget(version_button, 0, 0, 1, 1);

    protocol_button = new QPushButton(widget);
    protocol_button->setObjectName(QString::fromUtf8("protocol_button"));
    QSizePolicy sizePolicy3(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sizePolicy3.setHorizontalStretch(0);
    sizePolicy3.setVerticalStretch(0);
    sizePolicy3.setHeightForWidth(protocol_button->sizePolicy().hasHeightForWidth());
    protocol_button->setSizePolicy(sizePolicy3);
    protocol_button->setMinimumSize(QSize(0, 25));
    protocol_button->setMaximumSize(QSize(50, 50));
    protocol_button->setStyleSheet(QString::fromUtf8(StyleSheets::iconButton));
    protocol_button->setText(QString::fromUtf8(""));

    gridLayout_5->addWidget(protocol_button, 0, 1, 1, 1);


    verticalLayout->addLayout(gridLayout_5);


    horizontalLayout_2->addWidget(widget);

    // content area
    widget_2 = new QWidget(frame);
    widget_2->setObjectName(QString::fromUtf8("widget_2"));
    QSizePolicy sizePolicy4(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sizePolicy4.setHorizontalStretch(0);
    sizePolicy4.setVerticalStretch(0);
    sizePolicy4.setHeightForWidth(widget_2->sizePolicy().hasHeightForWidth());
    widget_2->setSizePolicy(sizePolicy4);
    widget_2->setStyleSheet(QString::fromUtf8(StyleSheets::contentArea));
    horizontalLayout_3 = new QHBoxLayout(widget_2);
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    // Pages are added in this order, giving indexes 0 settings, 1 single parse, 2 batch parse and
    // 3 about; setCurrentIndex at the end relies on this.
    stackedWidget = new QStackedWidget(widget_2);
    stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));
    stackedWidget->setStyleSheet(QString::fromUtf8(StyleSheets::stackedPages));

    // index 0: settings page. Groups that read top to bottom (保存, 下载,
    // then the groups the window adds: 账号, 网络; 签名 last), in a scroll
    // area so that a smaller window scrolls instead of squeezing them.
    page = new QWidget();
    page->setObjectName(QString::fromUtf8("page"));
    verticalLayout_settingsPage = new QVBoxLayout(page);
    verticalLayout_settingsPage->setObjectName(QString::fromUtf8("verticalLayout_settingsPage"));
    verticalLayout_settingsPage->setContentsMargins(0, 0, 0, 0);
    settings_scrollArea = new QScrollArea(page);
    settings_scrollArea->setObjectName(QString::fromUtf8("settings_scrollArea"));
    settings_scrollArea->setFrameShape(QFrame::NoFrame);
    // The content widget follows the viewport's width, and with the horizontal bar off the page
    // scrolls only vertically.
    settings_scrollArea->setWidgetResizable(true);
    settings_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No parent until setWidget below, which hands ownership to the scroll area.
    settings_content = new QWidget();
    settings_content->setObjectName(QString::fromUtf8("settings_content"));
    verticalLayout_settings = new QVBoxLayout(settings_content);
    verticalLayout_settings->setObjectName(QString::fromUtf8("verticalLayout_settings"));
    verticalLayout_settings->setContentsMargins(12, 12, 12, 12);
    verticalLayout_settings->setSpacing(10);
    // Two columns, each read top to bottom: 保存 and 下载 on the left, the
    // window's 账号 and 网络 groups and 签名 on the right.
    horizontalLayout_settingsColumns = new QHBoxLayout();
    horizontalLayout_settingsColumns->setObjectName(QString::fromUtf8("horizontalLayout_settingsColumns"));
    horizontalLayout_settingsColumns->setSpacing(10);
    verticalLayout_settingsLeft = new QVBoxLayout();
    verticalLayout_settingsLeft->setObjectName(QString::fromUtf8("verticalLayout_settingsLeft"));
    verticalLayout_settingsRight = new QVBoxLayout();
    verticalLayout_settingsRight->setObjectName(QString::fromUtf8("verticalLayout_settingsRight"));
    // Equal stretch factors split spare width evenly between the two columns.
    horizontalLayout_settingsColumns->addLayout(verticalLayout_settingsLeft, 1);
    horizontalLayout_settingsColumns->addLayout(verticalLayout_settingsRight, 1);
    verticalLayout_settings->addLayout(horizontalLayout_settingsColumns);

    // 保存: folder, naming, subfolders, skip
    groupBox = new QGroupBox(settings_content);
    groupBox->setObjectName(QString::fromUtf8("groupBox"));
    gridLayout_save = new QGridLayout(groupBox);
    gridLayout_save->setObjectName(QString::fromUtf8("gridLayout_save"));
    gridLayout_save->setHorizontalSpacing(0);
    gridLayout_save->setVerticalSpacing(6);
    // The save folder's edit spans columns 0 and 1, and column 1 stretches, so the edit takes the
    // spare width while the button in column 2 keeps its 90-pixel minimum.
    lineEdit_2 = new QLineEdit(groupBox);
    lineEdit_2->setObjectName(QString::fromUtf8("lineEdit_2"));
    lineEdit_2->setMinimumSize(QSize(0, 31));
    lineEdit_2->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit));
    gridLayout_save->addWidget(lineEdit_2, 0, 0, 1, 2);
    save_button = new QPushButton(groupBox);
    save_button->setObjectName(QString::fromUtf8("save_button"));
    save_button->setMinimumSize(QSize(90, 31));
    save_button->setStyleSheet(QString::fromUtf8(StyleSheets::attachedButton));
    gridLayout_save->addWidget(save_button, 0, 2, 1, 1);
    serial_checkbox = new QCheckBox(groupBox);
    serial_checkbox->setObjectName(QString::fromUtf8("serial_checkbox"));
    // The three check boxes span all three columns, so their texts are not clipped by the edit's
    // columns.
    gridLayout_save->addWidget(serial_checkbox, 1, 0, 1, 3);
    file_name_is_checkBox = new QCheckBox(groupBox);
    file_name_is_checkBox->setObjectName(QString::fromUtf8("file_name_is_checkBox"));
    gridLayout_save->addWidget(file_name_is_checkBox, 2, 0, 1, 3);
    skip_downloaded_checkBox = new QCheckBox(groupBox);
    skip_downloaded_checkBox->setObjectName(QString::fromUtf8("skip_downloaded_checkBox"));
    gridLayout_save->addWidget(skip_downloaded_checkBox, 3, 0, 1, 3);
    gridLayout_save->setColumnStretch(1, 1);
    verticalLayout_settingsLeft->addWidget(groupBox);

    // 下载: threads (the window adds quality, extras and the name template)
    groupBox_2 = new QGroupBox(settings_content);
    groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
    verticalLayout_download = new QVBoxLayout(groupBox_2);
    verticalLayout_download->setObjectName(QString::fromUtf8("verticalLayout_download"));
    horizontalLayout_threads = new QHBoxLayout();
    horizontalLayout_threads->setObjectName(QString::fromUtf8("horizontalLayout_threads"));
    label = new QLabel(groupBox_2);
    label->setObjectName(QString::fromUtf8("label"));
    horizontalLayout_threads->addWidget(label);
    spinBox_th = new QSpinBox(groupBox_2);
    spinBox_th->setObjectName(QString::fromUtf8("spinBox_th"));
    // At least one download thread; the maximum stays the spin box's default of 99.
    spinBox_th->setMinimum(1);
    horizontalLayout_threads->addWidget(spinBox_th);
    horizontalLayout_threads->addStretch(1);
    verticalLayout_download->addLayout(horizontalLayout_threads);
    verticalLayout_settingsLeft->addWidget(groupBox_2);
    // The stretch closes the left column, so its groups stay at the top however tall the right
    // column grows.
    verticalLayout_settingsLeft->addStretch(1);

    // the line that once stood for features to come: kept, not shown
    label_2 = new QLabel(settings_content);
    label_2->setObjectName(QString::fromUtf8("label_2"));
    // Hidden, yet still created and given a text in retranslateUi, so code that refers to label_2
    // keeps working.
    label_2->hide();

    // 签名: how requests are signed
    groupBox_signing = new QGroupBox(settings_content);
    groupBox_signing->setObjectName(QString::fromUtf8("groupBox_signing"));
    horizontalLayout_signing = new QHBoxLayout(groupBox_signing);
    horizontalLayout_signing->setObjectName(QString::fromUtf8("horizontalLayout_signing"));
    label_signing = new QLabel(groupBox_signing);
    label_signing->setObjectName(QString::fromUtf8("label_signing"));
    horizontalLayout_signing->addWidget(label_signing);
    comboBox_signing = new QComboBox(groupBox_signing);
    comboBox_signing->setObjectName(QString::fromUtf8("comboBox_signing"));
    // Two blank items whose texts retranslateUi sets by position, 0 for built-in signing and 1 for
    // the signing service; an item added here needs its text set there at the same index.
    comboBox_signing->addItem(QString());
    comboBox_signing->addItem(QString());
    horizontalLayout_signing->addWidget(comboBox_signing);
    horizontalLayout_signing->addStretch(1);
    verticalLayout_settingsRight->addWidget(groupBox_signing);
    // Appending to this column after the stretch would put a group below it, so a group meant to
    // sit above 签名 has to be inserted at an index before the signing group.
    verticalLayout_settingsRight->addStretch(1);
    // Takes any height left over when the viewport is taller than both columns, keeping them at
    // the top.
    verticalLayout_settings->addStretch(1);

    settings_scrollArea->setWidget(settings_content);
    verticalLayout_settingsPage->addWidget(settings_scrollArea);
    stackedWidget->addWidget(page);

    // index 1: single-parse page
    page_2 = new QWidget();
    page_2->setObjectName(QString::fromUtf8("page_2"));
    gridLayout_4 = new QGridLayout(page_2);
    gridLayout_4->setObjectName(QString::fromUtf8("gridLayout_4"));
    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QString::fromUtf8("gridLayout_3"));
    tableWidget = new RowTable(page_2);
    // Only ever grows the column count, to the five headers set below; a table that already has
    // more columns keeps them.
    if (tableWidget->columnCount() < 5)
        tableWidget->setColumnCount(5);
    // A header item must exist at each index 0 to 4, because retranslateUi fetches each one with
    // horizontalHeaderItem and sets its text without a null check.
    QTableWidgetItem *__qtablewidgetitem = new QTableWidgetItem();
    tableWidget->setHorizontalHeaderItem(0, __qtablewidgetitem);
    QTableWidgetItem *__qtablewidgetitem1 = new QTableWidgetItem();
    tableWidget->setHorizontalHeaderItem(1, __qtablewidgetitem1);
    QTableWidgetItem *__qtablewidgetitem2 = new QTableWidgetItem();
    tableWidget->setHorizontalHeaderItem(2, __qtablewidgetitem2);
    QTableWidgetItem *__qtablewidgetitem3 = new QTableWidgetItem();
    tableWidget->setHorizontalHeaderItem(3, __qtablewidgetitem3);
    QTableWidgetItem *__qtablewidgetitem4 = new QTableWidgetItem();
    tableWidget->setHorizontalHeaderItem(4, __qtablewidgetitem4);
    tableWidget->setObjectName(QString::fromUtf8("tableWidget"));
    tableWidget->setMaximumSize(QSize(16777215, 16777215));
    tableWidget->setStyleSheet(QString::fromUtf8(StyleSheets::resultTable));
    // The result table starts empty; rows are added only later.
    tableWidget->setRowCount(0);

    gridLayout_3->addWidget(tableWidget, 0, 0, 1, 1);

    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
    // Keeps 100 pixels of space between the download and clear buttons.
    gridLayout_2->setHorizontalSpacing(100);
    gridLayout_2->setVerticalSpacing(0);
    Download_button = new QPushButton(page_2);
    Download_button->setObjectName(QString::fromUtf8("Download_button"));
    Download_button->setMinimumSize(QSize(150, 50));
    Download_button->setMaximumSize(QSize(100, 200));
    Download_button->setSizeIncrement(QSize(0, 200));
    Download_button->setBaseSize(QSize(0, 0));
    Download_button->setStyleSheet(QString::fromUtf8(StyleSheets::primaryButton));

    gridLayout_2->addWidget(Download_button, 0, 0, 1, 1);

    Clear = new QPushButton(page_2);
    Clear->setObjectName(QString::fromUtf8("Clear"));
    QSizePolicy sizePolicy5(QSizePolicy::Minimum, QSizePolicy::Fixed);
    sizePolicy5.setHorizontalStretch(218);
    sizePolicy5.setVerticalStretch(0);
    sizePolicy5.setHeightForWidth(Clear->sizePolicy().hasHeightForWidth());
    Clear->setSizePolicy(sizePolicy5);
    Clear->setMinimumSize(QSize(150, 0));
    Clear->setMaximumSize(QSize(100, 200));
    Clear->setStyleSheet(QString::fromUtf8(StyleSheets::primaryButton));

    gridLayout_2->addWidget(Clear, 0, 1, 1, 1);


    // Inside gridLayout_3 the table is row 0, the progress bar row 1 and the button pair row 2.
    gridLayout_3->addLayout(gridLayout_2, 2, 0, 1, 1);

    progressBar = new QProgressBar(page_2);
    progressBar->setObjectName(QString::fromUtf8("progressBar"));
    // Caps the bar at 10 pixels tall, so it reads as a thin strip under the table.
    progressBar->setMaximumSize(QSize(16777215, 10));
    progressBar->setStyleSheet(QString::fromUtf8(StyleSheets::progress));
    progressBar->setValue(0);
    progressBar->setTextVisible(true);

    gridLayout_3->addWidget(progressBar, 1, 0, 1, 1);


    // gridLayout_4 stacks the page: the link input in row 0, table, progress and buttons in row 1,
    // and the status label in row 2.
    gridLayout_4->addLayout(gridLayout_3, 1, 0, 1, 1);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    lineEdit = new QLineEdit(page_2);
    lineEdit->setObjectName(QString::fromUtf8("lineEdit"));
    lineEdit->setMinimumSize(QSize(0, 45));
    lineEdit->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit));

    gridLayout->addWidget(lineEdit, 0, 0, 1, 1);

    parse = new QPushButton(page_2);
    parse->setObjectName(QString::fromUtf8("parse"));
    parse->setMinimumSize(QSize(100, 45));
    parse->setStyleSheet(QString::fromUtf8(StyleSheets::attachedButton));

    gridLayout->addWidget(parse, 0, 1, 1, 1);


    gridLayout_4->addLayout(gridLayout, 0, 0, 1, 1);

    label_3 = new QLabel(page_2);
    label_3->setObjectName(QString::fromUtf8("label_3"));
    label_3->setMaximumSize(QSize(16777215, 16777215));
    // The status label starts empty, and retranslateUi sets no text for it either.
    label_3->setText(QString::fromUtf8(""));

    gridLayout_4->addWidget(label_3, 2, 0, 1, 1);

    stackedWidget->addWidget(page_2);

    // index 2: batch-parse page
    page_4 = new QWidget();
    page_4->setObjectName(QString::fromUtf8("page_4"));
    verticalLayout_3 = new QVBoxLayout(page_4);
    verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    // The batch page repeats the single-parse layout from top to bottom (input with parse button,
    // table, progress bar, buttons) with the date row before the buttons and label_7 below
    // everything.
    gridLayout_10 = new QGridLayout();
    gridLayout_10->setObjectName(QString::fromUtf8("gridLayout_10"));
    gridLayout_10->setHorizontalSpacing(0);
    lineEdit_5 = new QLineEdit(page_4);
    lineEdit_5->setObjectName(QString::fromUtf8("lineEdit_5"));
    lineEdit_5->setMinimumSize(QSize(0, 45));
    lineEdit_5->setStyleSheet(QString::fromUtf8(StyleSheets::underlineEdit));

    gridLayout_10->addWidget(lineEdit_5, 0, 0, 1, 1);

    batch_parse = new QPushButton(page_4);
    batch_parse->setObjectName(QString::fromUtf8("batch_parse"));
    batch_parse->setMinimumSize(QSize(100, 45));
    batch_parse->setStyleSheet(QString::fromUtf8(StyleSheets::attachedButton));

    gridLayout_10->addWidget(batch_parse, 0, 1, 1, 1);


    verticalLayout_2->addLayout(gridLayout_10);

    tableWidget_3 = new RowTable(page_4);
    if (tableWidget_3->columnCount() < 6)
        tableWidget_3->setColumnCount(6);
    QTableWidgetItem *__qtablewidgetitem5 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(0, __qtablewidgetitem5);
    QTableWidgetItem *__qtablewidgetitem6 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(1, __qtablewidgetitem6);
    QTableWidgetItem *__qtablewidgetitem7 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(2, __qtablewidgetitem7);
    QTableWidgetItem *__qtablewidgetitem8 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(3, __qtablewidgetitem8);
    QTableWidgetItem *__qtablewidgetitem9 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(4, __qtablewidgetitem9);
    QTableWidgetItem *__qtablewidgetitem10 = new QTableWidgetItem();
    tableWidget_3->setHorizontalHeaderItem(5, __qtablewidgetitem10);
    tableWidget_3->setObjectName(QString::fromUtf8("tableWidget_3"));
    tableWidget_3->setMaximumSize(QSize(16777215, 16777215));
    tableWidget_3->setStyleSheet(QString::fromUtf8(StyleSheets::resultTable));
    tableWidget_3->setRowCount(0);

    verticalLayout_2->addWidget(tableWidget_3);

    progressBar_3 = new QProgressBar(page_4);
    progressBar_3->setObjectName(QString::fromUtf8("progressBar_3"));
    progressBar_3->setMaximumSize(QSize(16777215, 10));
    progressBar_3->setStyleSheet(QString::fromUtf8(StyleSheets::progress));
    progressBar_3->setValue(0);
    progressBar_3->setTextVisible(true);

    verticalLayout_2->addWidget(progressBar_3);

    gridLayout_11 = new QGridLayout();
    gridLayout_11->setObjectName(QString::fromUtf8("gridLayout_11"));
    // Keeps 200 pixels between the two date columns.
    gridLayout_11->setHorizontalSpacing(200);
    gridLayout_11->setContentsMargins(30, -1, 33, -1);
    label_9 = new QLabel(page_4);
    label_9->setObjectName(QString::fromUtf8("label_9"));

    gridLayout_11->addWidget(label_9, 0, 1, 1, 1);

    // dateEdit sits in column 0 under label_8 (新时间线) and dateEdit_2 in column 1 under label_9
    // (旧时间线), so dateEdit is the newer bound and dateEdit_2 the older one, even though label_9 is
    // created first.
    dateEdit = new TypedDateEdit(page_4);
    dateEdit->setObjectName(QString::fromUtf8("dateEdit"));

    gridLayout_11->addWidget(dateEdit, 1, 0, 1, 1);

    label_8 = new QLabel(page_4);
    label_8->setObjectName(QString::fromUtf8("label_8"));

    gridLayout_11->addWidget(label_8, 0, 0, 1, 1);

    dateEdit_2 = new TypedDateEdit(page_4);
    dateEdit_2->setObjectName(QString::fromUtf8("dateEdit_2"));

    gridLayout_11->addWidget(dateEdit_2, 1, 1, 1, 1);


    verticalLayout_2->addLayout(gridLayout_11);

    gridLayout_12 = new QGridLayout();
    gridLayout_12->setObjectName(QString::fromUtf8("gridLayout_12"));
    gridLayout_12->setHorizontalSpacing(100);
    gridLayout_12->setVerticalSpacing(0);
    // A top margin of 10 separates the buttons from the date row; -1 keeps the style default on
    // the other sides.
    gridLayout_12->setContentsMargins(-1, 10, -1, -1);
    Download_button_3 = new QPushButton(page_4);
    Download_button_3->setObjectName(QString::fromUtf8("Download_button_3"));
    Download_button_3->setMinimumSize(QSize(150, 50));
    Download_button_3->setMaximumSize(QSize(100, 200));
    Download_button_3->setSizeIncrement(QSize(0, 200));
    Download_button_3->setBaseSize(QSize(0, 0));
    Download_button_3->setStyleSheet(QString::fromUtf8(StyleSheets::primaryButton));

    gridLayout_12->addWidget(Download_button_3, 0, 0, 1, 1);

    Clear_3 = new QPushButton(page_4);
    Clear_3->setObjectName(QString::fromUtf8("Clear_3"));
    QSizePolicy sizePolicy6(QSizePolicy::Minimum, QSizePolicy::Fixed);
    sizePolicy6.setHorizontalStretch(218);
    sizePolicy6.setVerticalStretch(0);
    sizePolicy6.setHeightForWidth(Clear_3->sizePolicy().hasHeightForWidth());
    Clear_3->setSizePolicy(sizePolicy6);
    Clear_3->setMinimumSize(QSize(150, 0));
    Clear_3->setMaximumSize(QSize(100, 200));
    Clear_3->setStyleSheet(QString::fromUtf8(StyleSheets::primaryButton));

    gridLayout_12->addWidget(Clear_3, 0, 1, 1, 1);


    verticalLayout_2->addLayout(gridLayout_12);


    verticalLayout_3->addLayout(verticalLayout_2);

    label_7 = new QLabel(page_4);
    label_7->setObjectName(QString::fromUtf8("label_7"));
    label_7->setMaximumSize(QSize(16777215, 16777215));
    // Starts empty, like label_3 on the single-parse page; retranslateUi sets no text for it.
    label_7->setText(QString::fromUtf8(""));

    verticalLayout_3->addWidget(label_7);

    stackedWidget->addWidget(page_4);

    // index 3: about page
    page_3 = new QWidget();
    page_3->setObjectName(QString::fromUtf8("page_3"));
    horizontalLayout_4 = new QHBoxLayout(page_3);
    horizontalLayout_4->setSpacing(6);
    horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
    // The left margin keeps the style default (-1) and the other three sides use 9 pixels.
    horizontalLayout_4->setContentsMargins(-1, 9, 9, 9);
    textBrowser = new QTextBrowser(page_3);
    textBrowser->setObjectName(QString::fromUtf8("textBrowser"));
    textBrowser->setStyleSheet(QString::fromUtf8(StyleSheets::aboutScrollBar));

    horizontalLayout_4->addWidget(textBrowser);

    stackedWidget->addWidget(page_3);

    horizontalLayout_3->addWidget(stackedWidget);


    horizontalLayout_2->addWidget(widget_2);

    // Spare width is split 1 to 2 between the navigation column and the content area, though the
    // column's 180-pixel maximum caps its share.
    horizontalLayout_2->setStretch(0, 1);
    horizontalLayout_2->setStretch(1, 2);

    horizontalLayout->addWidget(frame);


    // Texts are set only once every list row, header item and combo item exists, since
    // retranslateUi fetches them by index.
    retranslateUi(ReelwickUi);

    // The window opens on index 2, the batch-parse page.
    stackedWidget->setCurrentIndex(2);


    // Connects slots of ReelwickUi named on_<objectName>_<signal> to the matching children, so
    // renaming any object name above silently drops such a connection.
    QMetaObject::connectSlotsByName(ReelwickUi);
} // setupUi

// Sets each visible text through the translator under the context ReelwickUi, using the Chinese
// text as the lookup key, so changing a source string here loses its existing translations. A
// second call only sets the same texts again.
void Ui_ReelwickUi::retranslateUi(QWidget *ReelwickUi)
{
    // The source title is "Form"; a translation under this context is the only way for the title
    // to read otherwise.
    ReelwickUi->setWindowTitle(QCoreApplication::translate("ReelwickUi", "Form", nullptr));

    // Sorting is turned off while rows are fetched by number, so a new text cannot reorder the
    // list between item(0) and item(3); the previous setting comes back afterwards.
    const bool __sortingEnabled = listWidget->isSortingEnabled();
    listWidget->setSortingEnabled(false);
    QListWidgetItem *___qlistwidgetitem = listWidget->item(0);
    ___qlistwidgetitem->setText(QCoreApplication::translate("ReelwickUi", "单次解析", nullptr));
    QListWidgetItem *___qlistwidgetitem1 = listWidget->item(1);
    ___qlistwidgetitem1->setText(QCoreApplication::translate("ReelwickUi", "批量解析", nullptr));
    QListWidgetItem *___qlistwidgetitem2 = listWidget->item(2);
    ___qlistwidgetitem2->setText(QCoreApplication::translate("ReelwickUi", "软件设置", nullptr));
    QListWidgetItem *___qlistwidgetitem3 = listWidget->item(3);
    ___qlistwidgetitem3->setText(QCoreApplication::translate("ReelwickUi", "软件详情", nullptr));
    listWidget->setSortingEnabled(__sortingEnabled);

    groupBox->setTitle(QCoreApplication::translate("ReelwickUi", "保存", nullptr));
    save_button->setText(QCoreApplication::translate("ReelwickUi", "保存文件夹", nullptr));
    groupBox_2->setTitle(QCoreApplication::translate("ReelwickUi", "下载", nullptr));
    label->setText(QCoreApplication::translate("ReelwickUi", "下载线程", nullptr));
    serial_checkbox->setText(QCoreApplication::translate("ReelwickUi", "序号命名", nullptr));
    file_name_is_checkBox->setText(QCoreApplication::translate("ReelwickUi", "以作者名创建子文件夹", nullptr));
    skip_downloaded_checkBox->setText(QCoreApplication::translate("ReelwickUi", "跳过已下载的视频", nullptr));
    // The hidden label still gets its text, so showing it again needs no other change.
    label_2->setText(QCoreApplication::translate("ReelwickUi", "其他功能待添加", nullptr));
    groupBox_signing->setTitle(QCoreApplication::translate("ReelwickUi", "签名", nullptr));
    label_signing->setText(QCoreApplication::translate("ReelwickUi", "签名方式", nullptr));
    // Sets the signing items by index, 0 then 1, matching the two blank items added in setupUi.
    comboBox_signing->setItemText(0, QCoreApplication::translate("ReelwickUi", "内置签名", nullptr));
    comboBox_signing->setItemText(1, QCoreApplication::translate("ReelwickUi", "签名服务", nullptr));
    // The single-parse headers, indexes 0 to 4, ending with 状态.
    QTableWidgetItem *___qtablewidgetitem = tableWidget->horizontalHeaderItem(0);
    ___qtablewidgetitem->setText(QCoreApplication::translate("ReelwickUi", "列表", nullptr));
    QTableWidgetItem *___qtablewidgetitem1 = tableWidget->horizontalHeaderItem(1);
    ___qtablewidgetitem1->setText(QCoreApplication::translate("ReelwickUi", "标题", nullptr));
    QTableWidgetItem *___qtablewidgetitem2 = tableWidget->horizontalHeaderItem(2);
    ___qtablewidgetitem2->setText(QCoreApplication::translate("ReelwickUi", "下载链接", nullptr));
    QTableWidgetItem *___qtablewidgetitem3 = tableWidget->horizontalHeaderItem(3);
    ___qtablewidgetitem3->setText(QCoreApplication::translate("ReelwickUi", "作者名称", nullptr));
    QTableWidgetItem *___qtablewidgetitem4 = tableWidget->horizontalHeaderItem(4);
    ___qtablewidgetitem4->setText(QCoreApplication::translate("ReelwickUi", "状态", nullptr));
    Download_button->setText(QCoreApplication::translate("ReelwickUi", "下载", nullptr));
    Clear->setText(QCoreApplication::translate("ReelwickUi", "清除", nullptr));
    parse->setText(QCoreApplication::translate("ReelwickUi", "解析", nullptr));
    batch_parse->setText(QCoreApplication::translate("ReelwickUi", "解析", nullptr));
    QTableWidgetItem *___qtablewidgetitem5 = tableWidget_3->horizontalHeaderItem(0);
    ___qtablewidgetitem5->setText(QCoreApplication::translate("ReelwickUi", "列表", nullptr));
    QTableWidgetItem *___qtablewidgetitem6 = tableWidget_3->horizontalHeaderItem(1);
    ___qtablewidgetitem6->setText(QCoreApplication::translate("ReelwickUi", "标题", nullptr));
    QTableWidgetItem *___qtablewidgetitem7 = tableWidget_3->horizontalHeaderItem(2);
    ___qtablewidgetitem7->setText(QCoreApplication::translate("ReelwickUi", "下载链接", nullptr));
    QTableWidgetItem *___qtablewidgetitem8 = tableWidget_3->horizontalHeaderItem(3);
    ___qtablewidgetitem8->setText(QCoreApplication::translate("ReelwickUi", "作者名称", nullptr));
    // Index 4 here is 发布时间, which the single-parse table lacks, so 状态 moves to index 5.
    QTableWidgetItem *___qtablewidgetitem9 = tableWidget_3->horizontalHeaderItem(4);
    ___qtablewidgetitem9->setText(QCoreApplication::translate("ReelwickUi", "发布时间", nullptr));
    QTableWidgetItem *___qtablewidgetitem10 = tableWidget_3->horizontalHeaderItem(5);
    ___qtablewidgetitem10->setText(QCoreApplication::translate("ReelwickUi", "状态", nullptr));
    // Both date labels get rich text in italics; a label with the default text format recognises
    // the markup and renders it.
    label_9->setText(QCoreApplication::translate("ReelwickUi", "<html><head/><body><p><span style=\" font-style:italic;\">旧时间线</span></p></body></html>", nullptr));
    label_8->setText(QCoreApplication::translate("ReelwickUi", "<html><head/><body><p><span style=\" font-style:italic;\">新时间线</span></p></body></html>", nullptr));
    Download_button_3->setText(QCoreApplication::translate("ReelwickUi", "下载", nullptr));
    Clear_3->setText(QCoreApplication::translate("ReelwickUi", "清除", nullptr));
    // The whole about document goes through the translator as one source string, and setHtml
    // replaces the browser's contents on each call.
    textBrowser->setHtml(QCoreApplication::translate("ReelwickUi", AboutDocument::html, nullptr));
} // retranslateUi
