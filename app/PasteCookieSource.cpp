#include "app/AccountSources.h"

namespace account {
std::optional<QList<Cookie>> pasteCookies(QWidget *, const Profile &)
{
    return std::nullopt;
}
} // namespace account
