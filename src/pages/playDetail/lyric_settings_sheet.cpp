#include "pages/playDetail/lyric_settings_sheet.h"

#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "platform/settings.h"
#include "utils/play_util.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QString LightText = QStringLiteral("color: rgba(255,255,255,0.85);");

QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

// A tap on an option's explanation counts as a tap on its box.
class ForwardTap : public QObject
{
public:
    ForwardTap(QCheckBox *box, QObject *parent)
        : QObject(parent)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        m_box->click();
        return true;
    }

private:
    QCheckBox *m_box;
};
} // namespace

LyricSettingsSheet::LyricSettingsSheet(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_layout(new QVBoxLayout(this))
{
    setStyleSheet(QStringLiteral("QCheckBox { color: white; spacing: 8px; } QLabel { color: white; }"));
    m_layout->setContentsMargins(20, 20, 20, 0);
    m_layout->setSpacing(8);
    PlayUtil *p = playUtil;

    heading(QStringLiteral("歌词来源"));
    m_layout->addWidget(label(QStringLiteral("全局歌词来源"), LightText, this));
    const auto global = [this, p](qint64 value, const QString &name, const QString &explanation) {
        option(m_layout, name, explanation, [p, value] { return p->lyricDefaultFrom() == value; }, [p, value] {
            if (p->lyricDefaultFrom() != value)
                p->changeLyricDefaultFrom(value);
        });
    };
    global(PlayUtil::AutoLyricSource, QStringLiteral("自动"),
           QStringLiteral(" (歌曲文件有内置歌词时使用内置歌词，否则使用同目录下的外置歌词)"));
    global(1, QStringLiteral("歌曲文件内置歌词"), QStringLiteral(" (使用歌曲内置歌词，可使用音乐标签app查看和填充内置歌词)"));
    global(2, QStringLiteral("外置歌词"),
           QStringLiteral(" (将歌词文件和歌曲文件放在云盘内同一目录，文件名称需要与歌曲名称一致)"));

    m_layout->addWidget(label(QStringLiteral("单独设置当前歌曲的歌词来源"), LightText, this));
    const auto own = [this, p](qint64 value, const QString &name) {
        option(m_layout, name, QString(), [p, value] { return p->lyricCustomFrom() == value; }, [p, value] {
            if (p->lyricCustomFrom() != value)
                p->changeLyricCustomFrom(value);
        });
    };
    own(0, QStringLiteral("使用默认来源"));
    own(1, QStringLiteral("歌曲文件内置歌词"));
    own(2, QStringLiteral("外置歌词"));

    heading(QStringLiteral("歌词样式"));
    auto *alignRow = new QHBoxLayout;
    alignRow->addWidget(label(QStringLiteral("歌词对齐方式"), LightText, this));
    const QStringList alignments{QStringLiteral("靠左"), QStringLiteral("居中"), QStringLiteral("靠右")};
    for (qint64 value = 1; value <= alignments.size(); ++value)
        option(alignRow, alignments.at(value - 1), QString(), [p, value] { return p->lyricAlign() == value; },
               [p, value] { p->changeLyricAlign(value); });
    alignRow->addStretch();
    m_layout->addLayout(alignRow);
    m_layout->addWidget(sizeRow());

    m_bold = new QCheckBox(QStringLiteral("歌词字体加粗"), this);
    connect(m_bold, &QCheckBox::toggled, this, [this, p](bool on) {
        p->lyricFontWeight.set(on ? 2 : 1);
        Settings::lyricFontWeight.set(on ? 2 : 1);
        p->initLyricUI();
        showValues();
    });
    m_layout->addWidget(m_bold);
    m_layout->addStretch();

    for (const framework::ObservableBase *value :
         std::initializer_list<const framework::ObservableBase *>{&p->lyricDefaultFrom, &p->lyricCustomFrom, &p->lyricAlign,
          &p->lyricSize, &p->lyricFontWeight})
        connect(value, &framework::ObservableBase::changed, this, &LyricSettingsSheet::showValues);
    showValues();
}

void LyricSettingsSheet::keyPressEvent(QKeyEvent *event)
{
    auto *box = qobject_cast<QCheckBox *>(focusWidget());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && box && isAncestorOf(box)) {
        box->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LyricSettingsSheet::heading(const QString &text)
{
    m_layout->addWidget(label(text, QStringLiteral("color: white; font-weight: bold; font-size: 16px;"), this));
    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
    m_layout->addWidget(rule);
}

void LyricSettingsSheet::option(QLayout *into, const QString &name, const QString &explanation,
                                std::function<bool()> ticked, std::function<void()> tap)
{
    auto *box = new QCheckBox(name, this);
    m_options.append({box, std::move(ticked)});
    // The box shows the value, never its own toggling: a tap asks, the value answers. Toggled,
    // not clicked, so a reader's toggle action asks as a click does.
    connect(box, &QCheckBox::toggled, this, [this, tap = std::move(tap)] {
        tap();
        showValues();
    });
    if (explanation.isEmpty()) {
        into->addWidget(box);
        return;
    }
    auto *row = new QHBoxLayout;
    auto *text = label(explanation, QStringLiteral("color: rgba(255,255,255,0.55); font-family: 'Noto Sans CJK SC';"), this);
    text->installEventFilter(new ForwardTap(box, text));
    box->setAccessibleDescription(explanation.trimmed());
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    static_cast<QBoxLayout *>(into)->addLayout(row);
}

QWidget *LyricSettingsSheet::sizeRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(QStringLiteral("歌词字体大小"), LightText, row));
    const auto button = [row](const QString &glyph, const QString &name) {
        auto *b = new IconButton(glyph, name, 18, row);
        b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
        return b;
    };
    auto *minus = button(Icons::remove, QStringLiteral("减小歌词字体"));
    auto *plus = button(Icons::add, QStringLiteral("增大歌词字体"));
    m_size = label(QString(), QStringLiteral("color: white;"), row);
    m_size->setAlignment(Qt::AlignCenter);
    m_size->setMinimumWidth(32);
    layout->addWidget(minus);
    layout->addWidget(m_size);
    layout->addWidget(plus);
    layout->addStretch();
    connect(minus, &QToolButton::clicked, this, [this] { changeSize(-1); });
    connect(plus, &QToolButton::clicked, this, [this] { changeSize(1); });
    return row;
}

void LyricSettingsSheet::changeSize(int step)
{
    const double size = m_playUtil->lyricSize();
    if ((step < 0 && size <= MinimumSize) || (step > 0 && size >= MaximumSize))
        return;
    const double next = std::clamp(size + step, double(MinimumSize), double(MaximumSize));
    m_playUtil->lyricSize.set(next);
    Settings::lyricSize.set(next);
    m_playUtil->initLyricUI();
}

void LyricSettingsSheet::showValues()
{
    // Showing a value is no tap.
    for (const Option &option : std::as_const(m_options)) {
        const QSignalBlocker quietBox(option.box);
        option.box->setChecked(option.ticked());
    }
    m_size->setText(QString::number(std::trunc(m_playUtil->lyricSize())));
    m_size->setAccessibleName(QStringLiteral("歌词字体大小 ") + m_size->text());
    const QSignalBlocker quietBold(m_bold);
    m_bold->setChecked(m_playUtil->lyricFontWeight() == 2);
}
