#include "app/Reelwick.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QDir::currentPath() + QStringLiteral("/img/Reelwick_ico.ico")));
    Reelwick window;
    window.show();
    return app.exec();
}
