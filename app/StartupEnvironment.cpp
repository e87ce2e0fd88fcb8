#include "app/StartupEnvironment.h"

#include <QtGlobal>

namespace {
const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
}

StartupEnvironment::StartupEnvironment()
{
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
