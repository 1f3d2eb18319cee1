/*
 * Builds the top of a playlist page: back button, cover, name, date and count, then the buttons
 * for playing, refreshing, searching and sorting. The constructor assembles these parts, and some
 * of them fill member pointers that later callbacks use. Values flow from the controller's
 * observables into the widgets, while clicks and typing call the controller, which changes the
 * observables in turn. The controller must exist before the header is made, as it is used
 * unchecked.
 */
#include "pages/songList/song_list_header.h"

#include "components/action_menu.h"
#include "components/back_bar.h"
#include "components/search_field.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/songList/song_list_controller.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int CoverSide = 170;
constexpr int MaxSearchLength = 20;
constexpr int SortMenuWidth = 170;

// The cover placeholder: the primary colour fading in from the top left, with a music-queue icon.
QPixmap placeholderCover()
{
    const QColor primary = ThemeManager::instance().primary();
    QPixmap pixmap(CoverSide, CoverSide);
    // A new pixmap's content is undefined, and the rounded corners stay unpainted, so without this
    // they would show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, CoverSide, CoverSide);
    QColor half = primary;
    half.setAlphaF(0.5);
    gradient.setColorAt(0, half);
    gradient.setColorAt(1, primary);
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(pixmap.rect(), 10, 10);
    // NoPen kept an outline off the rectangle, but text is drawn with the pen, so it has to be set
    // again before the icon.
    painter.setPen(Qt::white);
    painter.setFont(Icons::font(70));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, Icons::queueMusic);
    return pixmap;
}
} // namespace

SongListHeader::SongListHeader(SongListController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    column->addWidget(backBar());
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(cover());
    auto *right = new QVBoxLayout;
    right->addWidget(texts());
    right->addStretch(1);
    right->addWidget(actions());
    row->addLayout(right, 1);
    column->addLayout(row);
}

QWidget *SongListHeader::backBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *back = BackBar::backButton(bar);
    connect(back, &QPushButton::clicked, this, &SongListHeader::backRequested);
    row->addWidget(back);
    row->addStretch(1);
    return bar;
}

QWidget *SongListHeader::cover()
{
    m_cover = new QLabel(this);
    m_cover->setFixedSize(CoverSide, CoverSide);
    m_cover->setAccessibleName(QStringLiteral("歌单封面"));
    framework::observe(m_controller->coverPath, this, [this](const QString &) { showCover(); });
    // The placeholder is drawn in the theme's colour.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SongListHeader::showCover);
    return m_cover;
}

// Runs for a new path and for a theme change. An empty path or a file that does not load as a
// picture gets the placeholder. A picture keeps its proportions within the square: 340 by 170
// becomes 170 by 85.
void SongListHeader::showCover()
{
    const QString path = m_controller->coverPath.value();
    const QPixmap picture(path);
    m_cover->setPixmap(path.isEmpty() || picture.isNull()
                           ? placeholderCover()
                           : picture.scaled(CoverSide, CoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget *SongListHeader::texts()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(box);
    name->setObjectName(QStringLiteral("collectionName"));
    name->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold; color: #333;"));
    // Lets the label become narrower than its text, so a long name does not set the header's least
    // width.
    name->setMinimumWidth(1);
    auto *created = new QLabel(box);
    auto *count = new QLabel(box);
    count->setObjectName(QStringLiteral("songCount"));
    for (QLabel *line : {created, count})
        line->setStyleSheet(QStringLiteral("color: #636363;"));
    framework::observe(m_controller->collectionName, name, [name](const QString &text) {
        // The name is cut to 420 pixels with an ellipsis on screen, while the accessible name
        // keeps the full text.
        name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 420));
        name->setAccessibleName(text);
    });
    framework::observe(m_controller->createDate, created,
                       [created](const QString &day) { created->setText(QStringLiteral("创建于") + day); });
    framework::observe(m_controller->songCount, count, [count](const QString &n) {
        count->setText(QStringLiteral("当前共") + n + QStringLiteral("首音乐"));
    });
    column->addWidget(name);
    column->addWidget(created);
    column->addWidget(count);
    return box;
}

QWidget *SongListHeader::actions()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *playAll = new QPushButton(QStringLiteral("开始播放"), bar);
    playAll->setAccessibleName(QStringLiteral("开始播放"));
    playAll->setCursor(Qt::PointingHandCursor);
    playAll->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 15px; padding: 6px 16px;"
                                          " color: white; background: %1; }")
                               .arg(ThemeManager::instance().primary().name()));
    connect(playAll, &QPushButton::clicked, m_controller, &SongListController::playAll);
    auto *refresh = new IconButton(Icons::refresh, QStringLiteral("刷新"), 20, bar);
    connect(refresh, &QToolButton::clicked, m_controller, [controller = m_controller] {
        controller->getData();
        ToastUtil::showSuccessMessage(QStringLiteral("刷新成功"));
    });
    m_sort = new QPushButton(bar);
    m_sort->setFlat(true);
    m_sort->setCursor(Qt::PointingHandCursor);
    framework::observe(m_controller->sortType, m_sort, [this](qint64 type) {
        m_sort->setText(Icons::sort + QLatin1Char(' ') + SongListController::sortLabel(type));
        m_sort->setAccessibleName(QStringLiteral("排序：") + SongListController::sortLabel(type));
    });
    QFont font = Icons::font(14);
    // The icon and the label share one button text. The icon font comes first for the glyph, and
    // the default families after it supply the letters it lacks.
    font.setFamilies(font.families() + QFont().families());
    m_sort->setFont(font);
    connect(m_sort, &QPushButton::clicked, this, &SongListHeader::showSortMenu);
    row->addWidget(playAll);
    row->addWidget(refresh);
    row->addStretch(1);
    row->addWidget(searchControl());
    row->addWidget(m_sort);
    return bar;
}

// Stacks the search button and the field in one place, with isSearch choosing which shows. Opening
// and closing both call the same toggle, which tells the two apart by the current state.
QWidget *SongListHeader::searchControl()
{
    m_search = new QStackedWidget(this);
    auto *open = new QPushButton(QStringLiteral("搜索"), m_search);
    open->setFlat(true);
    open->setAccessibleName(QStringLiteral("搜索"));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, m_controller, &SongListController::openAndCloseSearch);
    m_searchField = new SearchField(QStringLiteral("搜索歌单内歌曲"), MaxSearchLength, m_search);
    // A fixed size keeps the neighbouring buttons in place when the two swap.
    m_search->setFixedSize(m_searchField->size());
    connect(m_searchField, &SearchField::closeRequested, m_controller, &SongListController::openAndCloseSearch);
    // textEdited reports typing but not clear(), so emptying the field on closing does not start a
    // search; openAndCloseSearch already reloads the list.
    connect(m_searchField, &QLineEdit::textEdited, m_controller, &SongListController::setSearchText);
    // The order gives the indexes used below: 0 for the button, 1 for the field.
    m_search->addWidget(open);
    m_search->addWidget(m_searchField);
    framework::observe(m_controller->isSearch, m_search, [this](bool searching) {
        m_search->setCurrentIndex(searching ? 1 : 0);
        if (searching) {
            m_searchField->setFocus();
        } else {
            m_searchField->clear();
        }
    });
    return m_search;
}

void SongListHeader::showSortMenu()
{
    auto *menu = new ActionMenu(m_sort, SortMenuWidth);
    for (qint64 type = 1; type <= 5; ++type) {
        // The menu may outlive the controller, so the entry holds a guarded pointer and does
        // nothing once that is null. type is copied into each entry; the last argument is true for
        // the sort type in force.
        menu->addAction(SongListController::sortLabel(type),
                        [controller = QPointer(m_controller), type] {
                            if (controller)
                                controller->changeSortType(type);
                        },
                        type == m_controller->sortType());
    }
    // The point (0, height) is the button's bottom left corner, turned into screen coordinates, so
    // the menu opens right below the button.
    menu->popup(m_sort->mapToGlobal(QPoint(0, m_sort->height())));
}
