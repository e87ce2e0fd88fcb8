/*
 * Runs the paste dialog modally for the profile's web host; cancelling yields nullopt, accepting
 * yields the cookies it found.
 */
#include "app/account/AccountSources.h"

#include "app/account/PasteCookieDialog.h"

namespace account {
std::optional<QList<Cookie>> pasteCookies(QWidget *parent, const Profile &profile)
{
    PasteCookieDialog dialog(profile.webHost, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.cookies();
}
} // namespace account
