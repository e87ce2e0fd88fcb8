#include "app/StartupEnvironment.h"

#include <QCoreApplication>

namespace {
const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
}

StartupEnvironment::StartupEnvironment()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    if (!qEnvironmentVariableIsSet(kGlIntegration)) {
        qputenv(kGlIntegration, "none");
        m_setHere = true;
    }
}

void StartupEnvironment::windowCreated()
{
    if (m_setHere) {
        qunsetenv(kGlIntegration);
        m_setHere = false;
    }
}
