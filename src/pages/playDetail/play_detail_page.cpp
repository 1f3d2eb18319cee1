/*
 * Builds the player page from parts that start hidden and reveals them one at a time on a timer
 * after the first showing. That showing, and each later change of PlayUtil's songImg, runs
 * showCover, which prepares the art on a worker, has scaleBackdrop fit it to the page, then sets
 * the cover and starts the fade. paintEvent draws the pixmap those two leave behind and does no
 * scaling itself. Both coroutines can outlive the page, so after a wait they check that it still
 * exists and that their result is still wanted.
 */
#include "pages/playDetail/play_detail_page.h"

#include "app/window_operations.h"
#include "common/cover_art.h"
#include "components/collection_favourite.h"
#include "components/desktop_lyric/desktop_lyric_toggle.h"
#include "components/collection_operate_components.h"
#include "components/collection_sheets.h"
#include "components/overlay_panel.h"
#include "components/loading_bars.h"
#include "components/play/play_progress_bar.h"
#include "components/play/transport_controls.h"
#include "components/play/sound_menus.h"
#include "components/play/volume_popover.h"
#include "components/window_buttons.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/drag_area.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/playDetail/detail_cover.h"
#include "pages/playDetail/detail_lyric_area.h"
#include "pages/playDetail/detail_play_list.h"
#include "pages/playDetail/lyric_settings_sheet.h"
#include "platform/logger.h"
#include "utils/common_util.h"
#include "utils/db/collection_db_operator.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>

namespace {
const Logger s_log("PlayDetailPage");
constexpr int CoverDecodeSide = 720;
// Six parts are queued, so the last one shows about 96 ms after the first showing, and the seventh
// tick finds the list empty and stops the timer.
constexpr int FrameMs = 16;
// Set on the page, so it cascades to the buttons inside it. A button's own sheet wins where both
// set the same property.
const QString LightButton = QStringLiteral("QToolButton, QPushButton { color: rgba(255,255,255,0.8); border: none; }"
                                           "QToolButton:hover, QPushButton:hover { color: white; }");

// The last cover made ready: reopening the page or replaying the song never blurs it again.
struct PreparedCover
{
    // The songImg value the art was made from, which showCover compares with the requested path.
    // Path and art are replaced together.
    QString path;
    CoverArt art;
};
// One entry for the whole process, so it outlives the page that filled it. Only the UI thread
// touches it: the worker returns its art by value and showCover stores it after the wait.
PreparedCover &lastCover()
{
    static PreparedCover cover;
    return cover;
}
} // namespace

// The delegated constructor dereferences the engine at once, so PlayUtil must be registered before
// the page is created.
PlayDetailPage::PlayDetailPage(QWidget *parent)
    : PlayDetailPage(framework::registry().find<PlayUtil>(), parent)
{
}

// playUtil must not be null. m_playUtil is set in the initialiser list because the part builders
// called below already read it.
PlayDetailPage::PlayDetailPage(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_backdropFade(new QVariantAnimation(this))
    , m_partTimer(new QTimer(this))
{
    s_log.fine(QStringLiteral("PlayDetailPage重新build了"));
    setObjectName(QStringLiteral("playDetailPage"));
    setAccessibleName(QStringLiteral("播放详情"));
    setStyleSheet(LightButton);
    m_backdropFade->setDuration(800);
    m_backdropFade->setStartValue(0.0);
    m_backdropFade->setEndValue(1.0);
    // The opacity stays 0 until showCover starts this animation, so a backdrop scaled earlier
    // remains invisible.
    connect(m_backdropFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_backdropOpacity = value.toReal();
        update();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *bar = titleBar();
    layout->addWidget(bar);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(40, 0, 40, 0);
    QWidget *left = leftColumn();
    body->addWidget(left, 1, Qt::AlignCenter);
    m_lyricArea = new DetailLyricArea(playUtil, this);
    body->addWidget(m_lyricArea, 1); // its fixed height stands centred in the row
    // The body takes the height that the 60 px title bar and the 80 px bottom row leave: 760 of
    // 900.
    layout->addLayout(body, 1);
    // The parts show one per turn of the event loop while the page fades in: polishing and laying
    // out the whole page at once (a dozen fonts loaded on first use) would hold the UI thread past
    // a frame.
    m_pendingParts << bar << left << m_lyricArea;
    layout->addWidget(bottomRow()); // adds its own parts
    // An explicitly hidden child stays hidden when its parent is shown, so the parts wait for
    // showNextPart. The bar is queued first because a hidden bar takes no room, and showing it
    // later would push the cover down.
    for (QWidget *part : std::as_const(m_pendingParts))
        part->hide();
    // The lyric half keeps its place, so the cover does not move when it shows.
    QSizePolicy keepPlace = m_lyricArea->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_lyricArea->setSizePolicy(keepPlace);
    // One part a frame, so each frame of the fade is painted between two parts.
    m_partTimer->setInterval(FrameMs);
    // A coarse timer, the default, may drift by up to 5 % of its interval.
    m_partTimer->setTimerType(Qt::PreciseTimer);
    connect(m_partTimer, &QTimer::timeout, this, &PlayDetailPage::showNextPart);

    // The lyric area fades in as the page opens; the effect goes once it is done, so scrolling
    // lyrics never paint through an off-screen layer.
    auto *fade = new QGraphicsOpacityEffect(m_lyricArea);
    // The area takes ownership of the effect, so setting nullptr when the animation finishes also
    // deletes it.
    m_lyricArea->setGraphicsEffect(fade);
    auto *fadeIn = new QPropertyAnimation(fade, "opacity", m_lyricArea);
    fadeIn->setDuration(600);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    connect(fadeIn, &QPropertyAnimation::finished, m_lyricArea, [this] { m_lyricArea->setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    // The coroutine's task is dropped and runs on by itself. Quick song changes can therefore
    // overlap, and showCover discards the outdated ones.
    connect(&playUtil->songImg, &framework::ObservableBase::changed, this, [this] { showCover(m_playUtil->songImg()); });
}

void PlayDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The cover is made ready once the page has its size, so the backdrop is scaled once.
    if (!m_coverRequested) {
        // A page can be hidden and shown again. The flag keeps later showings from repeating the
        // cover's fade and restarting the timer.
        m_coverRequested = true;
        showCover(m_playUtil->songImg());
        m_partTimer->start();
    }
}

// Shows the head of m_pendingParts, one part per tick, in the order the constructor and bottomRow
// queued them.
void PlayDetailPage::showNextPart()
{
    if (m_pendingParts.isEmpty()) {
        m_partTimer->stop();
        return;
    }
    QWidget *part = m_pendingParts.takeFirst();
    part->show();
    // Lays the part out now, in this turn, rather than together with the next part.
    part->parentWidget()->layout()->activate();
    // The parts of the bottom row have that row as their parent, so the page's own layout has to
    // be activated separately.
    layout()->activate();
}

// The page is only the first parent: adding the button to a layout moves it to that layout's
// widget, so it shows and hides with its part.
IconButton *PlayDetailPage::iconButton(const QString &glyph, const QString &name, int size)
{
    auto *button = new IconButton(glyph, name, size, this);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *PlayDetailPage::titleBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(60);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    auto *down = iconButton(Icons::arrowDown, QStringLiteral("收起"), 30);
    connect(down, &QToolButton::clicked, this, [] { framework::Navigation::back(); });
    auto *name = new QLabel(QStringLiteral("Lumora音乐"), bar);
    name->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 15px;"));
    row->addWidget(down);
    row->addWidget(name);
    // The stretch gives the drag area all the width between the name and the window buttons.
    row->addWidget(WindowOperations::makeDragArea(bar), 1);
    row->addWidget(new WindowButtons(bar, QColor(255, 255, 255, 200)));
    return bar;
}

// Stacks cover, title row and progress bar. Their widths are not set here but in resizeEvent, from
// the page's height.
QWidget *PlayDetailPage::leftColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_cover = new DetailCover(column);
    layout->addWidget(m_cover, 0, Qt::AlignHCenter);

    m_titleRow = new QWidget(column);
    auto *row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(12, 0, 12, 0);
    m_title = new QLabel(m_titleRow);
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 17px;"));
    // Ignored lets the label shrink below its text, so a long title cannot push the favourite
    // button out of the fixed-width row. It also keeps the width steady when elideTitle changes
    // the text, so the resize filter does not set itself off.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_favourite = iconButton(Icons::favoriteBorder, QStringLiteral("收藏"), 24);
    // A right click then emits customContextMenuRequested, which opens the choice of favourites
    // playlist, while a plain click acts on the current song.
    m_favourite->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_title, 1);
    row->addWidget(m_favourite);
    layout->addWidget(m_titleRow, 0, Qt::AlignHCenter);

    m_progress = new PlayProgressBar(m_playUtil, PlayProgressBar::Look::Detail, column);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);

    // The accessible name holds the full "title - artist" text and elideTitle cuts from it, so
    // widening the page brings back letters that an earlier cut removed.
    const auto showTitle = [this] {
        m_title->setAccessibleName(m_playUtil->songTitle() + QStringLiteral(" - ") + m_playUtil->songArtist());
        elideTitle();
    };
    framework::observe(m_playUtil->songTitle, m_title, [showTitle](const QString &) { showTitle(); });
    framework::observe(m_playUtil->songArtist, m_title, [showTitle](const QString &) { showTitle(); });
    m_title->installEventFilter(this);
    framework::observe(m_playUtil->isFavorite, m_favourite, [this](bool favourite) {
        m_favourite->setGlyph(favourite ? Icons::favorite : Icons::favoriteBorder,
                              favourite ? QStringLiteral("取消收藏") : QStringLiteral("收藏"));
        // Without a sheet of its own the button falls back to the page's LightButton colours.
        m_favourite->setStyleSheet(favourite ? QStringLiteral("QToolButton { color: #e53935; border: none; }")
                                             : QString());
    });
    // The song is read at the click, so the button acts on whatever is loaded then.
    connect(m_favourite, &QToolButton::clicked, this, [this] {
        if (CollectionOperateComponents *component = collections())
            CollectionSheets::showAddSongToFavourites(component, this, m_playUtil->currentSong());
    });
    connect(m_favourite, &QToolButton::customContextMenuRequested, this, &PlayDetailPage::chooseFavourites);
    return column;
}

// Equal stretches give the three parts a third each, which centres the controls. They are queued
// in another order than they stand, so the playback controls appear first.
QWidget *PlayDetailPage::bottomRow()
{
    auto *row = new QWidget(this);
    row->setFixedHeight(80);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(30, 0, 30, 10);
    QWidget *info = infoPart();
    QWidget *controls = controlPart();
    QWidget *side = sidePart();
    layout->addWidget(info, 1);
    layout->addWidget(controls, 1);
    layout->addWidget(side, 1);
    m_pendingParts << controls << side << info;
    return row;
}

QWidget *PlayDetailPage::infoPart()
{
    auto *part = new QWidget(this);
    auto *row = new QHBoxLayout(part);
    row->setContentsMargins(0, 0, 0, 0);
    // At 85 % white the file's facts read at body-text contrast on the theme's colour.
    auto *icon = glyphPicture(Icons::info, 14, QColor(255, 255, 255, 217), part);
    auto *text = new QLabel(part);
    text->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"));
    row->addWidget(icon);
    row->addWidget(text, 1);
    const auto showInfo = [this, text] {
        // The first ten characters are the date when the text starts as yyyy-MM-dd; a shorter text
        // is shown whole.
        text->setText(CommonUtil::readableSize(m_playUtil->fileSize()) + QStringLiteral(" · ")
                      + m_playUtil->fileExtension().toUpper() + QStringLiteral(" · ")
                      + m_playUtil->createTime().left(10));
    };
    // The values are reached through their common base, so one loop connects them whatever their
    // types. The label is the context, so the connections end with it.
    for (const framework::ObservableBase *value :
         std::initializer_list<const framework::ObservableBase *>{&m_playUtil->fileSize, &m_playUtil->fileExtension,
          &m_playUtil->createTime})
        connect(value, &framework::ObservableBase::changed, text, showInfo);
    showInfo();
    return part;
}

QWidget *PlayDetailPage::controlPart()
{
    auto *part = new QWidget(this);
    auto *row = new QHBoxLayout(part);
    row->setContentsMargins(0, 0, 0, 0);
    auto *mode = iconButton(Icons::repeat, QStringLiteral("播放模式"), 23);
    auto *previous = iconButton(Icons::skipPrevious, QStringLiteral("上一首"), 30);
    auto *play = iconButton(Icons::playCircle, QStringLiteral("播放"), 46);
    // Page 0 is the play button and page 1 the loading bars. The fixed size keeps the neighbouring
    // buttons in place whichever page is up.
    auto *playSlot = new QStackedWidget(part);
    playSlot->setFixedSize(52, 52);
    playSlot->addWidget(play);
    playSlot->addWidget(new LoadingBars(QColor(255, 255, 255, 200), 30, playSlot));
    auto *next = iconButton(Icons::skipNext, QStringLiteral("下一首"), 30);
    auto *add = iconButton(Icons::playlistAdd, QStringLiteral("添加到歌单"), 23);
    row->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{mode, previous, playSlot, next, add})
        row->addWidget(w);
    row->addStretch();

    // The list is matched by position, and previous, play and next share a type, so swapping two
    // of them would still compile. The add button is not part of the transport and is wired below.
    TransportControls::bind(m_playUtil, {mode, previous, play, playSlot, next}, 23, 23);
    connect(add, &QToolButton::clicked, this, [this] {
        if (CollectionOperateComponents *component = collections())
            CollectionSheets::showSongRelationOfPlayDetail(component, this, m_playUtil->currentSong());
    });
    return part;
}

QWidget *PlayDetailPage::sidePart()
{
    auto *part = new QWidget(this);
    auto *row = new QHBoxLayout(part);
    row->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes the buttons to the right edge.
    row->addStretch();
    m_lyricSheet = new QPushButton(QStringLiteral("词"), part);
    m_lyricSheet->setAccessibleName(QStringLiteral("歌词来源和样式"));
    m_lyricSheet->setCursor(Qt::PointingHandCursor);
    m_lyricSheet->setStyleSheet(QStringLiteral("font-size: 18px;"));
    auto *volume = iconButton(Icons::volumeUp, QStringLiteral("音量"), 23);
    auto *equalizer = iconButton(Icons::equalizer, QStringLiteral("均衡器"), 23);
    m_playList = iconButton(Icons::queueMusic, QStringLiteral("播放列表"), 23);
    auto *speed = new SpeedButton(m_playUtil->sound(), part);
    speed->button()->setStyleSheet(QStringLiteral("font-size: 15px;"));
    row->addWidget(speed);
    auto *desktopLyric = new DesktopLyricToggle(Icons::subtitles, part);
    desktopLyric->setFont(Icons::font(23));
    // The dimmed white marks the unchecked state; both rules replace LightButton's colour for this
    // button.
    desktopLyric->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,0.55); }"
                                               "QPushButton:checked { color: white; }"));
    row->addWidget(desktopLyric);
    row->addWidget(m_lyricSheet);
    row->addWidget(equalizer);
    row->addWidget(volume);
    row->addWidget(m_playList);
    connect(m_lyricSheet, &QPushButton::clicked, this, &PlayDetailPage::showLyricFrom);
    connect(volume, &QToolButton::clicked, this,
            [this, volume] { VolumePopover::openAt(m_playUtil, volume, QColor(30, 30, 34, 235)); });
    connect(m_playList, &QToolButton::clicked, this, &PlayDetailPage::showPlayList);
    // Over this page; going back returns to it.
    connect(equalizer, &QToolButton::clicked, this, [] { framework::Navigation::toNamed(QStringLiteral("/equalizer")); });
    return part;
}

// Each call builds a new sheet, so its boxes start from PlayUtil's present values.
void PlayDetailPage::showLyricFrom()
{
    new OverlayPanel(this, new LyricSettingsSheet(m_playUtil), {});
}

void PlayDetailPage::showPlayList()
{
    new OverlayPanel(this, new DetailPlayList(m_playUtil), {});
}

// Looked up at each use rather than stored. The result can be null, and the callers do nothing in
// that case.
CollectionOperateComponents *PlayDetailPage::collections() const
{
    return framework::registry().find<CollectionOperateComponents>();
}

void PlayDetailPage::chooseFavourites()
{
    // The current favourites playlist is the pre-selected choice.
    CollectionOperateComponents *component = collections();
    if (!component)
        return;
    // An exception must not leave a slot and pass through Qt's event loop. If the read fails, the
    // sheet still opens, with nothing pre-selected.
    try {
        const std::optional<Collection> favourites = CollectionDbOperator::getFavoriteCollectionFromDb();
        // Set before the sheet opens, which shows it as the chosen entry. The id is itself
        // optional, so a missing playlist and a missing id both end as no choice.
        component->favourite()->pendingFavoriteCollectionId = favourites ? favourites->id : std::nullopt;
    } catch (const std::exception &error) {
        s_log.warning(QStringLiteral("读取收藏歌单失败：") + QString::fromUtf8(error.what()));
        // Clears a choice left from an earlier opening.
        component->favourite()->pendingFavoriteCollectionId.reset();
    }
    CollectionSheets::selectFavouriteCollection(component, this);
}

// The path is taken by value because the coroutine reads it after its waits, when a caller's
// string may be gone.
QCoro::Task<> PlayDetailPage::showCover(QString path)
{
    const QPointer<PlayDetailPage> self(this);
    PreparedCover &last = lastCover();
    // An empty path is prepared each time; otherwise it would match the untouched entry, whose
    // path is empty too, and use art that was never prepared.
    if (last.path != path || path.isEmpty()) {
        QFuture<CoverArt> preparing = QtConcurrent::run([path] { return CoverArt::prepare(path, CoverDecodeSide); });
        CoverArt art = co_await preparing;
        // self is tested first, since m_playUtil is a member of a page that may be gone. If song B
        // replaced A during the wait, A's art is dropped here without entering lastCover.
        if (!self || m_playUtil->songImg() != path)
            co_return;
        last = {path, std::move(art)};
    }
    // Must precede scaleBackdrop, which copies m_backdrop as soon as it is called.
    m_backdrop = last.art.backdrop;
    auto scaling = scaleBackdrop();
    co_await std::move(scaling);
    if (!self || m_playUtil->songImg() != path)
        co_return;
    // Set after the backdrop is scaled, so the cover and the background change together.
    m_cover->setImage(last.art.cover);
    m_backdropFade->start();
}

QCoro::Task<> PlayDetailPage::scaleBackdrop()
{
    // The backdrop covers the page, centred; it is scaled on a worker once per size, never while
    // painting.
    const QPointer<PlayDetailPage> self(this);
    // Numbers the runs so that the newest wins. If resizes start runs 5, 6 and 7, then 5 and 6
    // find the counter at 7 when they finish and discard their images.
    const quint64 serial = ++m_backdropSerial;
    const QImage small = m_backdrop;
    // In device pixels, so the result is sharp on scaled screens: a page of 1280 x 800 at ratio
    // 1.5 asks for 1920 x 1200.
    const QSize target = size() * devicePixelRatioF();
    QImage scaled;
    if (!small.isNull() && !target.isEmpty()) {
        // The worker gets copies and touches no member. Expanding fills both sides and keeps the
        // proportions, so a square image becomes 1920 x 1920 for that target.
        QFuture<QImage> scaling = QtConcurrent::run(
            [small, target] { return small.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation); });
        scaled = co_await scaling;
    }
    if (!self || serial != m_backdropSerial)
        co_return;
    // With no backdrop the image is null and so is the pixmap, which leaves paintEvent with the
    // plain theme colour.
    m_backdropScaled = QPixmap::fromImage(scaled);
    m_backdropScaled.setDevicePixelRatio(devicePixelRatioF());
    update();
}

// Sizes follow the height alone: at 800 the title row and progress bar are 400 wide, the cover 424
// square and the lyric area 600 high.
void PlayDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int side = height() / 2;
    m_cover->setFixedSize(side + 24, side + 24);
    m_titleRow->setFixedWidth(side);
    m_progress->setFixedWidth(side);
    m_lyricArea->setFixedHeight(int(height() * 0.75));
    scaleBackdrop();
}

void PlayDetailPage::elideTitle()
{
    // Until the label is shown and laid out it has no width to elide to: its showing and each
    // resize elide it again (a page opened at the size it had keeps the label's width, so no
    // resize follows the showing).
    if (m_title->isVisible())
        m_title->setText(m_title->fontMetrics().elidedText(m_title->accessibleName(), Qt::ElideRight, m_title->width()));
}

// Watches the title label for the two moments its usable width can change, and passes the event on
// so the label still handles it.
bool PlayDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        elideTitle();
    return QWidget::eventFilter(watched, event);
}

// Paints from back to front: theme colour, fading backdrop, a thin dark veil, then a gradient that
// darkens towards the lyrics.
void PlayDetailPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), ThemeManager::instance().primary());
    if (!m_backdropScaled.isNull()) {
        painter.setOpacity(m_backdropOpacity);
        const QSizeF shown = m_backdropScaled.deviceIndependentSize();
        // Centres the pixmap in logical units. The 1920 x 1920 example is 1280 x 1280 here, so on
        // a page 800 high it starts at y = -240 and loses 240 at top and bottom.
        painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_backdropScaled);
        // The veil and the gradient must not fade with the backdrop, so full opacity returns
        // first.
        painter.setOpacity(1);
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    }
    if (!m_playUtil->songImg().isEmpty()) {
        QLinearGradient darken(0, 0, width(), 0);
        darken.setColorAt(0, Qt::transparent);
        darken.setColorAt(1, QColor(0, 0, 0, 128));
        painter.fillRect(rect(), darken);
    }
}
