#include "app/QtTranslations.h"

#include "base/diag.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool loadQtTranslations(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        diag::out("Qt translations not found in", folder);
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    return true;
}
