#pragma once
// The sign-in browser's page. An unknown-issuer error is accepted only when
// the certificate chain is trusted by what every other request of the
// program trusts: the system's CAs and the profile's extra CA file (a proxy
// with a CA of its own); any other certificate error stops the page. The tests'
// build of the library also accepts the fake platform's own certificate,
// known by its SHA-256 fingerprint.
#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

class SignInPage : public QWebEnginePage {
    Q_OBJECT
public:
    // extraCaFile: PEM certificates trusted besides the system's (none: empty).
    SignInPage(QWebEngineProfile *profile, const QString &extraCaFile, QObject *parent);

    // A certificate error has stopped a load since the last call (cleared by it).
    bool takeRefusedCertificate();

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;

private:
    // The chain verifies for host against the system's CAs and the extra ones.
    bool trusted(const QList<QSslCertificate> &chain, const QString &host) const;
    QList<QSslCertificate> m_extraCas;
    bool m_refused = false;
};
