#pragma once
// The network group of the settings page: the pace of the platform's API
// ("请求间隔（秒）") and the proxy of every request ("代理", "测试代理").
// Stored in the settings file under network/request_interval_ms and
// network/proxy; a stored value replaces the profile's for this run.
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
    NetworkSettings(QSettings *settings, QWidget *parent);

    // The stored values of a settings file put into the profile in force
    // (also used without a window).
    static void applyStored(QSettings &settings);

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
    QString m_proxy;   // the proxy in force
};
