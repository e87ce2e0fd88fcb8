#pragma once
// The sign-in browser's page. A certificate the browser does not trust stops
// the page (the program never accepts a certificate error); only the tests'
// build of the library accepts the fake platform's own certificate, known by
// its SHA-256 fingerprint.
#include <QWebEnginePage>

class SignInPage : public QWebEnginePage {
    Q_OBJECT
public:
    SignInPage(QWebEngineProfile *profile, QObject *parent);

#ifdef REELWICK_SIGNIN_TEST_CERTIFICATE
protected:
    bool certificateError(const QWebEngineCertificateError &error) override;
#endif
};
