#include "app/CommandLine.h"
#include "app/QtTranslations.h"
#include "app/StartupEnvironment.h"
#include "app/account/PageSignerClient.h"
#include "app/window/Reelwick.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    // --help and --update-followed run without a window.
    if (const std::optional<int> status = commandline::run(argc, argv))
        return *status;
    StartupEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    loadQtTranslations(&app);
    // Names the user's data folder (QStandardPaths::AppDataLocation) that an
    // installed program keeps its working folders in.
    QCoreApplication::setApplicationName(QStringLiteral("Reelwick"));
    QApplication::setWindowIcon(QIcon(QDir::currentPath() + QStringLiteral("/img/Reelwick_ico.ico")));
    // The platform's own page, for "浏览器签名" (loaded on first need).
    pagesigner::installAtStart();
    Reelwick window;
    window.show();
    environment.windowCreated();
    return app.exec();
}
