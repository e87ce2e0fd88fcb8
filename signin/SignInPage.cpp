#include "signin/SignInPage.h"

#ifdef REELWICK_SIGNIN_TEST_CERTIFICATE
#include <QCryptographicHash>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#endif

SignInPage::SignInPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

#ifdef REELWICK_SIGNIN_TEST_CERTIFICATE
bool SignInPage::certificateError(const QWebEngineCertificateError &error)
{
    static const QByteArray accepted = [] {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(QStringLiteral(REELWICK_SIGNIN_TEST_CERTIFICATE));
        return own.isEmpty() ? QByteArray() : own.first().digest(QCryptographicHash::Sha256);
    }();
    const QList<QSslCertificate> chain = error.certificateChain();
    return !accepted.isEmpty() && !chain.isEmpty() && chain.first().digest(QCryptographicHash::Sha256) == accepted;
}
#endif
