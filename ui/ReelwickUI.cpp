// Placeholder form (being written): creates every member so the window runs.
#include "ui/ReelwickUI.h"

void Ui_ReelwickUi::setupUi(QWidget *w)
{
    horizontalLayout = new QHBoxLayout(w);
    frame = new QFrame(w); horizontalLayout_2 = new QHBoxLayout(frame);
    widget = new QWidget(frame); verticalLayout = new QVBoxLayout(widget);
    listWidget = new QListWidget(widget);
    for (const char *t : {"单次解析", "批量解析", "软件设置", "软件详情"}) listWidget->addItem(QString::fromUtf8(t));
    gridLayout_5 = new QGridLayout(); version_button = new QPushButton(widget); protocol_button = new QPushButton(widget);
    widget_2 = new QWidget(frame); horizontalLayout_3 = new QHBoxLayout(widget_2); stackedWidget = new QStackedWidget(widget_2);
    page = new QWidget(); groupBox = new QGroupBox(page); lineEdit_2 = new QLineEdit(groupBox); save_button = new QPushButton(groupBox);
    groupBox_2 = new QGroupBox(groupBox); spinBox_th = new QSpinBox(groupBox_2); spinBox_th->setMinimum(1); label = new QLabel(groupBox_2);
    serial_checkbox = new QCheckBox(groupBox_2); file_name_is_checkBox = new QCheckBox(groupBox_2); label_2 = new QLabel(groupBox);
    page_2 = new QWidget(); gridLayout_4 = new QGridLayout(page_2); gridLayout_3 = new QGridLayout(); tableWidget = new QTableWidget(0, 5, page_2);
    gridLayout_2 = new QGridLayout(); Download_button = new QPushButton(page_2); Clear = new QPushButton(page_2); progressBar = new QProgressBar(page_2);
    progressBar->setValue(0);
    gridLayout = new QGridLayout(); lineEdit = new QLineEdit(page_2); parse = new QPushButton(page_2); label_3 = new QLabel(page_2);
    page_4 = new QWidget(); verticalLayout_3 = new QVBoxLayout(page_4); verticalLayout_2 = new QVBoxLayout(); gridLayout_10 = new QGridLayout();
    lineEdit_5 = new QLineEdit(page_4); batch_parse = new QPushButton(page_4); tableWidget_3 = new QTableWidget(0, 6, page_4);
    progressBar_3 = new QProgressBar(page_4); progressBar_3->setValue(0); gridLayout_11 = new QGridLayout(); label_9 = new QLabel(page_4); dateEdit = new QDateEdit(page_4);
    label_8 = new QLabel(page_4); dateEdit_2 = new QDateEdit(page_4); gridLayout_12 = new QGridLayout(); Download_button_3 = new QPushButton(page_4);
    Clear_3 = new QPushButton(page_4); label_7 = new QLabel(page_4);
    page_3 = new QWidget(); horizontalLayout_4 = new QHBoxLayout(page_3); textBrowser = new QTextBrowser(page_3);
    stackedWidget->addWidget(page); stackedWidget->addWidget(page_2); stackedWidget->addWidget(page_4); stackedWidget->addWidget(page_3);
    retranslateUi(w);
    stackedWidget->setCurrentIndex(2);
}

void Ui_ReelwickUi::retranslateUi(QWidget *w) { w->setWindowTitle(QStringLiteral("Form")); }
