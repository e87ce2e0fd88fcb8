#include "app/StartupEnvironment.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
const char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
}

StartupEnvironment::StartupEnvironment()
{
    if (!qEnvironmentVariableIsSet(kGlIntegration)) {
        qputenv(kGlIntegration, "none");
        m_setHere = true;
    }
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && !qEnvironmentVariableIsSet(kDisableSandbox))
        qputenv(kDisableSandbox, "1");
#endif
}

void StartupEnvironment::windowCreated()
{
    if (m_setHere) {
        qunsetenv(kGlIntegration);
        m_setHere = false;
    }
}
