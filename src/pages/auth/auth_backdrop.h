#pragma once

#include <QWidget>

class QSvgRenderer;
class QVBoxLayout;

// The full-window look shared by the splash and account pages: the background picture in the
// theme's colour under a diagonal shade, a transparent title bar with the name (or, on pages opened
// from the sign-in page, a back arrow) and the window buttons, and a column 500 wide at the right
// for the page's content.
class AuthBackdrop : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 500;

    enum class Kind { Named, WithBack };

    explicit AuthBackdrop(QWidget *parent = nullptr, Kind kind = Kind::Named);

    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    Kind m_kind;
    QSvgRenderer *m_background = nullptr;
};
