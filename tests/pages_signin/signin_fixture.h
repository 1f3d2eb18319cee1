#pragma once

#include "cloud_client.h"
#include "visible_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class MainWindow;

namespace localcloud {
class Server;
}

namespace signin::test {

inline const QString Email = QStringLiteral("reader@example.com");
inline const QString Password = QStringLiteral("secret123");

// An in-process account server and drive with one account, the settings store opened, and the
// program's HTTP client pointed at it.
class CloudFixture
{
public:
    CloudFixture();
    ~CloudFixture();

    QString baseUrl() const;
    localcloud::test::CloudClient &client() { return *m_client; }
    // Signs the account in behind the program's back and returns its token.
    QString signIn();
    // Links the account's drive and reports its folders, as a drive authorisation would.
    void linkDrive(const QString &token);
    // Stores what a successful sign-in with a linked drive leaves behind.
    void storeSignedInWithDrive();
    void setVersion(int code, int minCode);

private:
    QTemporaryDir m_data;
    std::unique_ptr<localcloud::Server> m_server;
    std::unique_ptr<localcloud::test::CloudClient> m_client;
};

// The main window at a route, with its registry emptied again when it goes.
class WindowFixture
{
public:
    explicit WindowFixture(const QString &route);
    ~WindowFixture();
    MainWindow *window() const { return m_window; }
    QString route() const;

private:
    QPointer<MainWindow> m_window;
};

// Removes every key a sign-in or a drive authorisation stores.
void forgetSignIn();

// Texts of the toasts shown since the last call, read from the window's toast host.
QStringList toastsOf(MainWindow *window);

using lumora::test::click;
using lumora::test::shown;
using lumora::test::shownCount;
using lumora::test::topLevel;
using lumora::test::type;
} // namespace signin::test
