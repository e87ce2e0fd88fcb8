#include "app/AccountSources.h"

#include "app/BrowserImportDialog.h"
#include "parsing/SecretService.h"

#include <QDir>

namespace account {
std::optional<QList<Cookie>> importFromBrowser(QWidget *parent, const Profile &profile)
{
    BrowserImportDialog dialog(QDir::homePath(), profile.webHost, secretservice::password, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.cookies();
}
} // namespace account
