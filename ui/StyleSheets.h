#pragma once
// Style sheets of the main window form. These sheets alone give the window
// its look: the program sets no application style, palette or font.

namespace StyleSheets {

// Navigation column (`widget`): white with a thin black line on its right.
inline constexpr const char navigationColumn[] =
    "QWidget{\n"
    "    background-color:#ffffff;\n"
    "    border-right-style:solid;\n"
    "    border-right-width:1px;\n"
    "    border-right-color:black;\n"
    "}";

// Navigation list: 40 px rows, the selected row light blue with a blue bar.
inline constexpr const char navigationList[] =
    "QListView {\n"
    "    outline: none;\n"
    "    color: rgb(106, 106, 106);\n"
    "}\n"
    "QListView::item {\n"
    "    background-color: transparent;\n"
    "    height:40px;\n"
    "    padding-left:12px;\n"
    "    padding:12px;\n"
    "}\n"
    "QListView::item:hover {\n"
    "    background-color: rgba(216, 216, 216, 50);\n"
    "}\n"
    "QListView::item:selected {\n"
    "    background-color: #e9f7fe;\n"
    "    color: #448ef7;\n"
    "    border-right: 3px solid #438ef7;\n"
    "}";

// The two icon buttons under the list (version check, disclaimer).
inline constexpr const char iconButton[] =
    "QPushButton {\n"
    "    background-color: #ffffff;\n"
    "    color: white;\n"
    "    font-size: 13px;\n"
    "    border-radius: 5px;\n"
    "    border: none;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background-color: rgb(191, 191, 191);\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background-color: rgb(128, 128, 128);\n"
    "}";

// Content area (`widget_2`).
inline constexpr const char contentArea[] =
    "QWidget{\n"
    "    background-color:#ffffff;\n"
    "}\n"
    // A drop-down's highlighted item: white on blue (ui/DropDown draws the
    // lists as view items, which take these colours).
    "QComboBox QAbstractItemView{\n"
    "    selection-background-color:#2a70f4;\n"
    "    selection-color:#ffffff;\n"
    "}\n"
    "QComboBox QAbstractItemView::item:selected{\n"
    "    background-color:#2a70f4;\n"
    "    color:#ffffff;\n"
    "}";

// The stacked widget holding the four pages.
inline constexpr const char stackedPages[] =
    "QStackedWidget{\n"
    "    background-color:#ffffff;\n"
    "}";

// Input lines: only a bottom line, blue while the edit has the focus.
inline constexpr const char underlineEdit[] =
    "QLineEdit {\n"
    "    border-top: none;\n"
    "    border-left: none;\n"
    "    border-right: none;\n"
    "    border-bottom: 1px solid black;\n"
    "    background-color: transparent;\n"
    "}\n"
    "QLineEdit:focus {\n"
    "    border-bottom: 1px solid #2a70f4;\n"
    "}";

// A button that reads as the end piece of the input line to its left:
// only its right-hand corners are rounded.
inline constexpr const char attachedButton[] =
    "QPushButton {\n"
    "    background-color: #2a70f4;\n"
    "    color: white;\n"
    "    font-size: 13px;\n"
    "    border-top-right-radius: 5px;\n"
    "    border-bottom-right-radius: 5px;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background-color: #2361d0;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background-color: #2058bc;\n"
    "}";

// Download and clear buttons.
inline constexpr const char primaryButton[] =
    "QPushButton {\n"
    "    background-color: #2a70f4;\n"
    "    color: white;\n"
    "    font-size: 13px;\n"
    "    border-radius: 5px;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background-color: #2361d0;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background-color: #2058bc;\n"
    "}";

// Result tables: a selected cell keeps its background and black text and
// gets a thin dark green frame. The selectors are kept as they have always
// been stored, doubled "::" included.
inline constexpr const char resultTable[] =
    "QHeaderView::section {\n"
    "    color: #5e5e5e;\n"
    "}\n"
    "QHeaderView::section:hover {\n"
    "    border: none;\n"
    "    background-color: #a2c7ae;\n"
    "}\n"
    "QHeaderView::section::horizontal:checked {\n"
    "    border: none;\n"
    "    border-bottom: 1px solid #3a714a;\n"
    "    background-color: #c0daca;\n"
    "    color: #2f5b53;\n"
    "}\n"
    "QHeaderView::section::vertical:checked {\n"
    "    border: none;\n"
    "    border-right: 1px solid #3a714a;\n"
    "    background-color: #c0daca;\n"
    "    color: #2f5b53;\n"
    "}\n"
    "QTableView {\n"
    "    selection-background-color: transparent;\n"
    "    selection-color: black;\n"
    "}\n"
    "QTableView::item:selected {\n"
    "    border: 1px solid #3a714a;\n"
    "}";

// Download progress bars.
inline constexpr const char progress[] =
    "QProgressBar {\n"
    "    border: 1px solid #c5c5c5;\n"
    "    border-radius: 3px;\n"
    "    background-color: #f0f0f0;\n"
    "    height: 10px;\n"
    "    text-align: center;\n"
    "}\n"
    "QProgressBar::chunk {\n"
    "    background-color: #007aff;\n"
    "    width: 5px;\n"
    "    margin: 0px;\n"
    "}";

// Vertical scroll bar of the about page: 15 px on a light grey track,
// 20 px step buttons inside 22 px margins, no arrow glyphs.
inline constexpr const char aboutScrollBar[] =
    "QScrollBar {\n"
    "    border: 1px solid #000000;\n"
    "}\n"
    "QScrollBar:vertical {\n"
    "    border:none;\n"
    "    background: #f0f0f0;\n"
    "    width: 15px;\n"
    "    margin: 22px 0 22px 0;\n"
    "}\n"
    "QScrollBar::handle:vertical {\n"
    "    background: #888;\n"
    "    border-radius: 5px;\n"
    "    min-height: 10px;\n"
    "}\n"
    "QScrollBar::add-line:vertical {\n"
    "    background: #f0f0f0;\n"
    "    height: 20px;\n"
    "    subcontrol-position: bottom;\n"
    "    subcontrol-origin: margin;\n"
    "}\n"
    "QScrollBar::sub-line:vertical {\n"
    "    background: #f0f0f0;\n"
    "    height: 20px;\n"
    "    subcontrol-position: top;\n"
    "    subcontrol-origin: margin;\n"
    "}\n"
    "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical {\n"
    "    border: none;\n"
    "    background: none;\n"
    "    color: none;\n"
    "}\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {\n"
    "    background: none;\n"
    "}";

} // namespace StyleSheets
