/*
 * Builds an editor for the player's equalizer: an on/off box and preset chips in one card, the
 * band sliders in another. The widgets hold no settings of their own. User input calls a setter on
 * the equalizer, and observers of its enabled, preset and gains values write changes back into the
 * widgets. Since the traffic runs both ways, each pair of connections needs a way to keep an
 * update from the equalizer from returning as user input. The equalizer pointer must be set before
 * the rows are built, because they use it at once.
 */
#include "pages/setting/equalizer_page.h"

#include "components/app_bar.h"
#include "components/window_buttons.h"
#include "framework/registry.h"
#include "framework/ui/theme_manager.h"
#include "utils/play/equalizer.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Returns the box and hands out its layout through rows, for the caller to fill.
QWidget *card(QWidget *parent, QVBoxLayout **rows)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("equalizerCard"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#equalizerCard { background: white; border-radius: 8px; }"));
    *rows = new QVBoxLayout(box);
    (*rows)->setContentsMargins(20, 14, 20, 14);
    (*rows)->setSpacing(12);
    return box;
}

// A focused chip keeps its size because the thicker border is taken from the padding: 1 + 4 = 2 +
// 3 px vertically and 1 + 14 = 2 + 13 px horizontally. The checked rule stands last so that its
// colours win over the equally specific hover and focus rules.
QString chipStyle(const ThemeData &theme)
{
    return QStringLiteral("QPushButton { border: 1px solid #D6D6D6; border-radius: 14px; padding: 4px 14px;"
                          " background: white; color: %1; }"
                          "QPushButton:hover { border-color: %2; }"
                          "QPushButton:focus { border: 2px solid %2; padding: 3px 13px; }"
                          "QPushButton:checked { background: %2; border-color: %2; color: white; }")
        .arg(theme.textColor.name(), theme.accent.name());
}

// The numbers depend on each other. The slider is 28 px wide, and margins of 12 px on both sides
// leave the 4 px track. The handle's margins of -6 px widen it to 4 + 12 = 16 px, and its height
// is 12 px plus two 2 px borders, also 16, so a radius of 8 makes it a circle. The disabled rules
// come last to override the colours above.
QString sliderStyle(const ThemeData &theme)
{
    // A 4 px track in the middle of the 28 px slider, filled in the primary colour below the
    // handle; the whole slider is tinted while it has the keyboard focus.
    return QStringLiteral("QSlider { border-radius: 6px; }"
                          "QSlider:focus { background: %1; }"
                          "QSlider::groove:vertical { width: 4px; margin: 0 12px; border-radius: 2px; background: #E4E4E4; }"
                          "QSlider::sub-page:vertical { margin: 0 12px; border-radius: 2px; background: #E4E4E4; }"
                          "QSlider::add-page:vertical { margin: 0 12px; border-radius: 2px; background: %2; }"
                          "QSlider::handle:vertical { height: 12px; margin: 0 -6px; border-radius: 8px;"
                          " background: white; border: 2px solid %2; }"
                          "QSlider::add-page:vertical:disabled { background: #BDBDBD; }"
                          "QSlider::handle:vertical:disabled { border-color: #BDBDBD; }")
        .arg(theme.cardTint.name(), theme.accent.name());
}
} // namespace

EqualizerPage::EqualizerPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EqualizerPage"));
    setAccessibleName(QStringLiteral("均衡器"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#EqualizerPage { background: #F7F7F7; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(appBar(QStringLiteral("均衡器"), 16, this));
    auto *playUtil = framework::registry().find<PlayUtil>();
    // Without a player the page keeps just its app bar, and m_equalizer stays null; presetRow and
    // bandRow must not be called then.
    if (!playUtil)
        return;
    m_equalizer = playUtil->sound()->equalizer();

    auto *body = new QVBoxLayout;
    body->setContentsMargins(15, 10, 15, 15);
    body->setSpacing(12);
    QVBoxLayout *rows = nullptr;
    body->addWidget(card(this, &rows));
    auto *enabled = new QCheckBox(QStringLiteral("启用均衡器"), this);
    enabled->setCursor(Qt::PointingHandCursor);
    enabled->setStyleSheet(QStringLiteral("QCheckBox { font-size: 15px; font-weight: bold; spacing: 8px; }"
                                          "QCheckBox::indicator { width: 18px; height: 18px; }"));
    connect(enabled, &QCheckBox::toggled, m_equalizer, &Equalizer::setEnabled);
    // setChecked emits toggled only when the state changes. A click that comes back from the
    // equalizer with the same value therefore ends here and starts no loop.
    framework::observe(m_equalizer->enabled, enabled, [enabled](bool on) { enabled->setChecked(on); });
    rows->addWidget(enabled);
    rows->addWidget(presetRow());
    // rows now points at the second card's layout. This card has the stretch, so the sliders grow
    // with the window while the first card keeps its height.
    body->addWidget(card(this, &rows), 1);
    rows->addWidget(bandRow(), 1);
    auto *note = new QLabel(QStringLiteral("拖动滑块或用方向键调整各频段，调整后即为“自定义”；改动立即生效。"), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #636363; font-size: 13px;"));
    rows->addWidget(note);
    layout->addLayout(body, 1);
}

// Makes one chip for each preset and a last one for the custom curve. The name does double duty as
// the chip's text and as the key passed to choosePreset, so the two must stay the same string.
QWidget *EqualizerPage::presetRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *label = new QLabel(QStringLiteral("预设"), row);
    line->addWidget(label);
    m_presets = new QButtonGroup(row);
    m_presets->setExclusive(true);
    QStringList names;
    for (const Equalizer::Preset &preset : Equalizer::presets())
        names.append(preset.name);
    names.append(Equalizer::CustomName);
    const QString style = chipStyle(ThemeManager::instance().theme());
    for (const QString &name : names) {
        auto *chip = new QPushButton(name, row);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAccessibleName(QStringLiteral("预设：") + name);
        chip->setStyleSheet(style);
        m_presets->addButton(chip);
        line->addWidget(chip);
        // Uses clicked and not toggled: the observer below checks chips from code, which emits
        // toggled but not clicked, so it never chooses a preset by itself.
        connect(chip, &QPushButton::clicked, m_equalizer, [this, name] { m_equalizer->choosePreset(name); });
    }
    line->addStretch(1);
    // An exclusive group refuses to uncheck its checked button, so the mark moves when the
    // matching chip is checked and the group releases the old one. A name that matches no chip
    // leaves the previous chip pressed.
    framework::observe(m_equalizer->preset, row, [this](const QString &name) {
        for (QAbstractButton *chip : m_presets->buttons())
            chip->setChecked(chip->text() == name);
    });
    return row;
}

QWidget *EqualizerPage::bandRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // Equal stretch gives the bands equal widths. The index runs from the left and is also the
    // band's position in the gains.
    for (int index = 0; index < Equalizer::BandCount; ++index)
        line->addWidget(band(index, row), 1);
    return row;
}

// Stacks the gain figure, the slider and the frequency of one band. The index is captured by the
// lambdas, so it must be a valid band, from 0 to BandCount - 1.
QWidget *EqualizerPage::band(int index, QWidget *parent)
{
    const ThemeData &theme = ThemeManager::instance().theme();
    auto *column = new QWidget(parent);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *gain = new QLabel(column);
    gain->setAlignment(Qt::AlignCenter);
    gain->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.secondaryText.name()));
    auto *slider = new QSlider(Qt::Vertical, column);
    slider->setObjectName(QStringLiteral("band%1").arg(index));
    // The slider works in whole decibels, with zero in the middle. The casts drop any fraction of
    // the limit.
    slider->setRange(-int(Equalizer::MaxGainDb), int(Equalizer::MaxGainDb));
    slider->setSingleStep(1);
    // Page Up and Page Down move the gain by 3 dB, the arrow keys by 1.
    slider->setPageStep(3);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setMinimumHeight(180);
    // The margins in sliderStyle are worked out for this width; change them together.
    slider->setFixedWidth(28);
    slider->setCursor(Qt::PointingHandCursor);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setStyleSheet(sliderStyle(theme));
    // A screen reader reads the band, then the gain in dB as the slider's value.
    const QString name = Equalizer::bandName(index);
    slider->setAccessibleName(name + QStringLiteral(" 增益（分贝）"));
    auto *frequency = new QLabel(name, column);
    frequency->setAlignment(Qt::AlignCenter);
    frequency->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.textColor.name()));
    stack->addWidget(gain);
    stack->addWidget(slider, 1, Qt::AlignHCenter);
    stack->addWidget(frequency);

    framework::observe(m_equalizer->gains, slider, [slider, gain, index](const Equalizer::Gains &gains) {
        // Gains may have fractions that the slider can't hold. A gain of 2.4 puts it at 2, and
        // without the blocker valueChanged(2) would go to setGain and replace the 2.4. The handle
        // still moves, since just the signals are held back. The label gets the unrounded gain.
        const QSignalBlocker quiet(slider);
        slider->setValue(int(std::lround(gains[index])));
        gain->setText(Equalizer::gainText(gains[index]));
    });
    connect(slider, &QSlider::valueChanged, m_equalizer, [this, index](int db) { m_equalizer->setGain(index, db); });
    // Off, the curve is kept but not heard: the bands show it greyed.
    framework::observe(m_equalizer->enabled, column, [column](bool on) { column->setEnabled(on); });
    return column;
}
