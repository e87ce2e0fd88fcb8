#include "signin/SignInPage.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebEngineCertificateError>

SignInPage::SignInPage(QWebEngineProfile *profile, const QString &extraCaFile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_extraCas(extraCaFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(extraCaFile, QSsl::Pem))
{
}

bool SignInPage::trusted(const QList<QSslCertificate> &chain, const QString &host) const
{
    // Qt verifies against its default CA list: the extra CAs join it for
    // this one check only (nothing else in the program uses Qt's TLS).
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    if (!m_extraCas.isEmpty()) {
        QSslConfiguration with = saved;
        with.setCaCertificates(saved.caCertificates() + m_extraCas);
        QSslConfiguration::setDefaultConfiguration(with);
    }
    const bool ok = QSslCertificate::verify(chain, host).isEmpty();
    if (!m_extraCas.isEmpty())
        QSslConfiguration::setDefaultConfiguration(saved);
    return ok;
}

bool SignInPage::takeRefusedCertificate()
{
    const bool refused = m_refused;
    m_refused = false;
    return refused;
}

bool SignInPage::certificateError(const QWebEngineCertificateError &error)
{
    const QList<QSslCertificate> chain = error.certificateChain();
#ifdef REELWICK_SIGNIN_TEST_CERTIFICATE
    static const QByteArray accepted = [] {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(QStringLiteral(REELWICK_SIGNIN_TEST_CERTIFICATE));
        return own.isEmpty() ? QByteArray() : own.first().digest(QCryptographicHash::Sha256);
    }();
    if (!accepted.isEmpty() && !chain.isEmpty() && chain.first().digest(QCryptographicHash::Sha256) == accepted)
        return true;
#endif
    // Only an unknown issuer (the one error an extra CA can answer), only one
    // the browser lets pass (not an HSTS host's), and only a chain that
    // verifies for the host against the trusted CAs. Every other error (a
    // wrong name, an expired, revoked or weakly signed certificate) stops
    // the page, whatever the chain.
    if (error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid && error.isOverridable() &&
        !chain.isEmpty() && trusted(chain, error.url().host()))
        return true;
    m_refused = true;
    return false;
}
