#include "app/Reelwick.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    // Names the user's data folder (QStandardPaths::AppDataLocation) that an
    // installed program keeps its working folders in.
    QCoreApplication::setApplicationName(QStringLiteral("Reelwick"));
    QApplication::setWindowIcon(QIcon(QDir::currentPath() + QStringLiteral("/img/Reelwick_ico.ico")));
    Reelwick window;
    window.show();
    return app.exec();
}
