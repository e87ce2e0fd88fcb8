#pragma once
// The network group of the settings page: the pace of the platform's API
// ("请求间隔（秒）") and the proxy of every request ("代理", "测试代理").
// The interval is stored in the settings file (network/request_interval_ms,
// replacing the profile's for this run). The proxy may hold a password: it
// is stored in the profile file (network/proxy, readable by its owner only)
// and the field shows its password masked.
#include <QGroupBox>
#include <QPointer>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QThread;

class NetworkSettings : public QGroupBox {
    Q_OBJECT
public:
    // Loads the stored values into the widgets and into the profile in force.
    // profilePath: the profile file the proxy is stored in.
    NetworkSettings(QSettings *settings, const QString &profilePath, QWidget *parent);

    // The stored values of a settings file put into the profile in force
    // (also used without a window). A proxy an earlier version kept in the
    // settings file (in clear, readable by all) moves to the profile file
    // once and leaves the settings file; when the profile file cannot be
    // written it stays where it is and is used for this run.
    static void applyStored(QSettings &settings, const QString &profilePath);

    // Slots (public for tests).
    void intervalChanged();
    void proxyEdited();
    void testProxy();

    QDoubleSpinBox *interval;
    QLineEdit *proxy;
    QPushButton *testButton;
    QLabel *message;
    // The proxy check in flight, if any.
    QPointer<QThread> check;
    // Called with every thread the group starts (the window waits for them when it closes).
    std::function<void(QThread *)> track;

private:
    QSettings *m_settings;
    QString m_profilePath;
    QString m_proxy;   // the proxy in force (the field shows it masked)
};
