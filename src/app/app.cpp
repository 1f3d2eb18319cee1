#include "app/app.h"

#include "app/main_window.h"
#include "framework/ui/app_style.h"
#include "framework/ui/icons.h"
#include "framework/ui/navigator.h"
#include "framework/ui/theme_manager.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "utils/common_util.h"
#include "utils/toast_util.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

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
// Text and an icon painted into an image off the UI thread: what is shared between threads (the
// font database, the font files, the icon font's registration) is then ready when the UI thread
// first lays out text, which on a cold start otherwise holds it for tens of milliseconds.
void warmFonts(const QFont &font)
{
    QImage canvas(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.drawText(canvas.rect(), QStringLiteral("音乐库 歌单 Lumora 0123"));
    painter.setFont(Icons::font(font.pixelSize()));
    painter.drawText(canvas.rect(), Icons::libraryMusic);
}
} // namespace

void setApplicationFont()
{
    // Pixel sizes keep every text at its size whatever the system's text scale says.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    // A thread of its own that ends with the work: Qt keeps font faces and engines per thread, and
    // a pooled thread would keep a second copy of them, with its own mapping of the font files.
    QThread *warming = QThread::create([font] { warmFonts(font); });
    QObject::connect(warming, &QThread::finished, warming, &QObject::deleteLater);
    warming->start();
}

const char *applicationTitle()
{
    return CommonUtil::isProduction() ? "Lumora音乐" : "Lumora音乐开发版";
}

MainWindow *createApp()
{
    QApplication::setApplicationDisplayName(QString::fromUtf8(applicationTitle()));
    installQtTranslations();
    QApplication::setStyle(new AppStyle);
    setApplicationFont();
    ThemeManager::instance().apply(Settings::theme.get());

    auto *window = new MainWindow;
    window->setWindowTitle(QString::fromUtf8(applicationTitle()));
    // A settings save that fails (a full disk, a folder that cannot be written) is told once a
    // run; the file keeps its last whole save and later saves keep trying.
    QObject::connect(&storage(), &SettingsStore::saveFailed, window, [told = false](const QString &error) mutable {
        if (!std::exchange(told, true))
            ToastUtil::showErrorMessage(QStringLiteral("设置保存失败：") + error);
    });
    window->navigator()->push(QStringLiteral("/splash"));
    return window;
}
