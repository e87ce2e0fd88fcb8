#include "app/AccountSources.h"

namespace account {
bool openSignIn(QWidget *, const Profile &, const QString &, std::function<void(const QList<Cookie> &)>,
                QString *error)
{
    if (error)
        *error = QStringLiteral("sign-in window not built");
    return false;
}
} // namespace account
