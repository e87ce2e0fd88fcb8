#include "app/AccountSources.h"

namespace account {
std::optional<QList<Cookie>> importFromBrowser(QWidget *, const Profile &)
{
    return std::nullopt;
}
} // namespace account
