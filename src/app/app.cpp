#include "app/app.h"

#include "app/main_window.h"
#include "framework/ui/navigator.h"
#include "framework/ui/theme_manager.h"
#include "platform/settings.h"
#include "utils/common_util.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// Qt's own texts (context menus, standard buttons and dialogs) in Chinese, like the program's.
void installQtTranslations()
{
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}
} // namespace

const char *applicationTitle()
{
    return CommonUtil::isProduction() ? "Lumora音乐" : "Lumora音乐开发版";
}

MainWindow *createApp()
{
    QApplication::setApplicationDisplayName(QString::fromUtf8(applicationTitle()));
    installQtTranslations();
    // Pixel sizes keep every text at its size whatever the system's text scale says.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    ThemeManager::instance().apply(Settings::theme.get());

    auto *window = new MainWindow;
    window->setWindowTitle(QString::fromUtf8(applicationTitle()));
    window->navigator()->push(QStringLiteral("/splash"));
    return window;
}
