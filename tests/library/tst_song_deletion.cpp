#include "accessible_tree.h"
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"
#include "window_mouse.h"

#include "components/action_menu.h"
#include "components/song_delete_dialog.h"
#include "framework/registry.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/drive_index/library_index.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/play_util.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>

#include <clocale>

using lumora::test::CloudSession;

namespace {
QStringList idsOf(const QList<PlayUtil::Entry> &queue)
{
    QStringList ids;
    for (const PlayUtil::Entry &entry : queue)
        ids.append(entry.value(QStringLiteral("songId")).toString());
    return ids;
}

QStringList storedQueueIds()
{
    QStringList ids;
    for (const QJsonValue &entry : Settings::currentPlayList.get())
        ids.append(entry.toObject().value(QStringLiteral("songId")).toString());
    return ids;
}

QString focusedText()
{
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    return button ? button->text() : QString();
}
} // namespace

// Deleting a song through the library page's row menu and the delete dialog, with real playback
// of the queue (libmpv with no audio output) against an in-process drive.
class SongDeletionTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    std::unique_ptr<AllSongPage> m_page;
    QString m_tone;
    int m_folders = 0;

    AllSongController *library() const { return m_page->controller(); }
    QString rowId(int row) const { return library()->driveList().at(row).fileId; }

    // A folder of `count` copies of one tone, opened in a library page of its own.
    void openFolderOf(int count)
    {
        const QString folder = QStringLiteral("case%1").arg(++m_folders);
        QDir().mkpath(m_session.musicDir() + u'/' + folder);
        for (int i = 0; i < count; ++i)
            QVERIFY(QFile::copy(m_tone, QStringLiteral("%1/%2/%3.mp3").arg(m_session.musicDir(), folder).arg(i)));
        m_page.reset();
        AllSongPage root;
        QTRY_VERIFY_WITH_TIMEOUT(!root.controller()->isLoading(), 15000);
        QString folderId;
        for (const DriveListItem &item : root.controller()->driveList()) {
            if (item.name == folder)
                folderId = item.fileId;
        }
        QVERIFY(!folderId.isEmpty());
        m_page = std::make_unique<AllSongPage>(QVariantMap{{QStringLiteral("parentFileId"), folderId},
                                                           {QStringLiteral("parentFileName"), folder}});
        m_page->resize(900, 500);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!library()->isLoading(), 15000);
        QTRY_COMPARE(m_page->listView()->model()->rowCount(), count);
    }

    void playRow(int row)
    {
        // Paused first, so "playing" below is this load's end and not the previous song going on:
        // a pause given while the load still ran would be overridden by its end.
        if (m_playUtil->isPlaying()) {
            m_playUtil->playOrPause();
            QTRY_VERIFY(!m_playUtil->isPlaying());
        }
        AllSongListView *view = m_page->listView();
        lumora::test::doubleClick(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), rowId(row), 10000);
        QTRY_COMPARE(m_playUtil->currentPlayList().size(), library()->driveList().size());
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 200, 20000);
    }

    // A right click on the row through the window, as the mouse gives it; the row menu once open.
    ActionMenu *openRowMenu(int row)
    {
        AllSongListView *view = m_page->listView();
        m_page->activateWindow();
        if (!QTest::qWaitForWindowActive(m_page.get()))
            return nullptr;
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(m_page->windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(m_page.get(), at));
        return lumora::test::shown<ActionMenu>();
    }

    // The row menu by a right click, Down to "删除歌曲" and Enter, then "删 除" in the dialog; the
    // dialog stays.
    SongDeleteDialog *deleteRow(int row)
    {
        m_toasts.texts.clear();
        if (!openRowMenu(row))
            return nullptr;
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(m_page->windowHandle(), Qt::Key_Down);
        if (focusedText() != QStringLiteral("删除歌曲"))
            return nullptr;
        QTest::keyClick(m_page->windowHandle(), Qt::Key_Return);
        auto *dialog = lumora::test::topLevel<SongDeleteDialog>();
        if (!dialog)
            return nullptr;
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        return dialog;
    }

    void deleteRowAndWait(int row)
    {
        QPointer<SongDeleteDialog> dialog = deleteRow(row);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 15000);
        // Around it the transport layer may show the drive's message for a tolerated code, or for
        // a cover request of the deleted song that was still on its way.
        QVERIFY(m_toasts.texts.contains(QStringLiteral("删除成功"))); // the row's deletion cleared the earlier ones
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        // Each case adds a folder to the drive within the run: the pages list it from the drive.
        LibraryIndex::setEnabled(false);
        QVERIFY(m_session.start());
        m_tone = m_session.addTone(QStringLiteral("tone.mp3"), QStringLiteral("音"), QStringLiteral("Tone"), 30);
        QVERIFY(!m_tone.isEmpty());
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = framework::registry().put(new PlayUtil(m_player), QString(), true);
        allSongBinding();
    }

    void cleanupTestCase() { m_page.reset(); }

    void queueAfterDeletingAQueuedSong_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("loadedAfter");  // row (before the deletion) of the loaded song after it; -1: none
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("loaded song with a next entry") << 3 << 1 << false << 1 << 2 << 1;
        QTest::newRow("loaded song as the last entry") << 3 << 2 << false << 2 << 1 << 1;
        QTest::newRow("loaded song as the only entry") << 1 << 0 << false << 0 << -1 << -1;
        QTest::newRow("song before the loaded one") << 3 << 2 << false << 0 << 2 << 1;
        QTest::newRow("paused stays paused") << 3 << 0 << true << 0 << 1 << 0;
    }

    void queueAfterDeletingAQueuedSong()
    {
        QFETCH(int, files);
        QFETCH(int, loaded);
        QFETCH(bool, paused);
        QFETCH(int, deleted);
        QFETCH(int, loadedAfter);
        QFETCH(int, indexAfter);
        openFolderOf(files);
        playRow(loaded);
        if (paused) {
            m_playUtil->playOrPause();
            QTRY_VERIFY(!m_playUtil->isPlaying());
        }
        const QStringList rows = idsOf(m_playUtil->currentPlayList());
        const QString gone = rowId(deleted);
        SongDbOperator::insert(Song::fromJson(m_playUtil->currentPlayList().at(deleted)).toRowValues());
        SongCollectionDbOperator::insertSongRelationCollectionFromDb(gone, 1);

        deleteRowAndWait(deleted);

        QStringList expected = rows;
        expected.removeAll(gone);
        QCOMPARE(idsOf(m_playUtil->currentPlayList()), expected);
        QCOMPARE(m_playUtil->currentPlayIndex(), indexAfter);
        // Stored at once: a restart restores this queue, without the deleted song.
        QCOMPARE(storedQueueIds(), expected);
        QCOMPARE(Settings::currentOfPlayListIndex.get(), qint64(indexAfter));
        QCOMPARE(m_page->listView()->model()->rowCount(), files - 1);
        QVERIFY(!SongDbOperator::getSongBySongIdFromDb(gone));
        QVERIFY(!SongCollectionDbOperator::judgeSongIsFavorite(gone, 1));
        if (loadedAfter < 0) {
            QCOMPARE(m_playUtil->currentSongId(), QString());
            QCOMPARE(m_playUtil->songTitle(), QStringLiteral("Lumora音乐"));
            QCOMPARE(m_playUtil->songArtist(), QStringLiteral("未知"));
            QVERIFY(!m_playUtil->isPlaying());
            return;
        }
        QCOMPARE(m_playUtil->currentSongId(), rows.at(loadedAfter));
        if (paused) {
            QTest::qWait(1500);
            QVERIFY(!m_playUtil->isPlaying());
            QCOMPARE(m_playUtil->currentSongId(), rows.at(loadedAfter));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying(), 20000);
        }
    }

    void fileAlreadyGoneFromTheDriveStillDeletes_data()
    {
        QTest::addColumn<bool>("inRecycleBin");  // else removed from the drive altogether
        QTest::newRow("already in the recycle bin") << true;
        QTest::newRow("no longer in the drive") << false;
    }

    void fileAlreadyGoneFromTheDriveStillDeletes()
    {
        QFETCH(bool, inRecycleBin);
        openFolderOf(2);
        const QString gone = rowId(0);
        if (inRecycleBin) {
            m_session.drivePost(QStringLiteral("/adrive/v1.0/openFile/recyclebin/trash"),
                                {{"drive_id", Settings::driveId.get()}, {"file_id", gone}});
        } else {
            const QString folder = QStringLiteral("%1/case%2").arg(m_session.musicDir()).arg(m_folders);
            QVERIFY(QFile::remove(folder + QStringLiteral("/0.mp3")));
            QVERIFY(QFile::remove(folder + QStringLiteral("/1.mp3")));
            // The drive notices missing files when the folder is read again.
            QCOMPARE(m_session.driveFolderNames(library()->parentFileId()), QStringList());
        }
        const QStringList driveError{QStringLiteral("该文件已被移入回收站"), QStringLiteral("获取歌曲信息出错")};
        if (inRecycleBin) {
            // Before the deletion a cover request for the trashed file reports the drive's answer...
            QCoro::waitFor(m_playUtil->getSongImgUrlAndSave(gone));
            QCOMPARE(m_toasts.texts.mid(m_toasts.texts.size() - 2), driveError);
        }
        deleteRowAndWait(0);
        QCOMPARE(library()->driveList().size(), 1);
        QVERIFY(library()->driveList().first().fileId != gone);
        // ...after it, one still on its way when the file went is dropped without a word.
        m_toasts.texts.clear();
        QCoro::waitFor(m_playUtil->getSongImgUrlAndSave(gone));
        QCOMPARE(m_toasts.texts, QStringList());
    }

    // A screen reader finds the open row menu and its entries by name; Escape closes it and the
    // focus goes back to the list.
    void rowMenuIsInTheAccessibilityTreeAndEscapeClosesIt()
    {
        openFolderOf(1);
        QVERIFY(openRowMenu(0));
        QCOMPARE(focusedText(), QStringLiteral("播放"));
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_page.get());
        const auto named = [](QAccessible::Role role, const QString &name) {
            return [role, name](QAccessibleInterface *node) {
                return node->role() == role && node->text(QAccessible::Name) == name;
            };
        };
        QVERIFY(lumora::test::findShownNode(window, [](QAccessibleInterface *node) {
            return node->role() == QAccessible::PopupMenu;
        }));
        for (const char *entry : {"播放", "下一首播放", "添加到歌单", "删除歌曲"})
            QVERIFY2(lumora::test::findShownNode(window, named(QAccessible::MenuItem, QString::fromUtf8(entry))), entry);
        QTest::keyClick(m_page->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!lumora::test::shown<ActionMenu>());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_page->listView()));
        QVERIFY(!lumora::test::findShown(QAccessible::MenuItem, QStringLiteral("删除歌曲")));
    }

    void refusedTrashChangesNothing()
    {
        openFolderOf(2);
        playRow(0);
        const QList<PlayUtil::Entry> queue = m_playUtil->currentPlayList();
        const QString gone = rowId(0);
        SongDbOperator::insert(Song::fromJson(queue.at(0)).toRowValues());
        // A drive id the token does not hold: the drive refuses the call.
        const QString driveId = Settings::driveId.get();
        Settings::driveId.set(QStringLiteral("someone-else"));
        QPointer<SongDeleteDialog> dialog = deleteRow(0);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(lumora::test::wrappedTextFits(dialog)); // every line of the warning shows
        QTest::qWait(1500);
        Settings::driveId.set(driveId);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!m_toasts.texts.contains(QStringLiteral("删除成功")));
        QCOMPARE(m_playUtil->currentPlayList(), queue);
        QCOMPARE(m_playUtil->currentSongId(), gone);
        QCOMPARE(library()->driveList().size(), 2);
        QVERIFY(SongDbOperator::getSongBySongIdFromDb(gone));
        // The dialog stays for another try, which now succeeds.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 15000);
        QCOMPARE(library()->driveList().size(), 1);
    }
};

LUMORA_TEST_MAIN(SongDeletionTest)
#include "tst_song_deletion.moc"
