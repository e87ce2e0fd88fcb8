#pragma once
// The toolkit's own texts (the standard buttons "是"/"否", the calendar's
// month names) in Chinese, from the system's Qt translations.
class QCoreApplication;

// Installs the qtbase_zh_CN translation on the application; false when the
// system has none (the toolkit then speaks English).
bool loadQtTranslations(QCoreApplication *app);
