#pragma once
// The splash window shown while the program starts: title, a red note, the status line and a
// progress bar drawn as a 3D panel filled from the left.
#include <QLabel>
#include <QTextLayout>
#include <QWidget>

class ProgressPanel : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    int percent() const { return percent_; }
    void setPercent(int p);

  signals:
    // Every setting of the fill, also one that repeats the value shown.
    void percentSet(int percent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int percent_ = 0;
};

// A label that widens to its text, from its left edge up to the right edge of its window's
// frame; a text longer than that ends in an ellipsis.
class FitLabel : public QLabel {
    Q_OBJECT
  public:
    FitLabel(const QString& text, QWidget* parent);
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // The width the label needs for a text in its font.
    int textWidth(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

  private:
    void shape(const QString& text);
    int designWidth_ = 0;
    // The text last set, shaped once for its width and its paint.
    QTextLayout shaped_;
    QString shapedText_;
    int shapedAdvance_ = 0;
    bool shapedValid_ = false;
};

class Splash : public QWidget {
    Q_OBJECT
  public:
    Splash();
    // Makes the splash a window owned by owner: it stays in front of it, yet keeps its own
    // enabled state.
    void setOwner(QWidget* owner);
    FitLabel* Label1; // status line
    QLabel* Label2;   // program name and version
    FitLabel* Label3; // "Please wait ..." / "Thanks for waiting."
    ProgressPanel* SSPanel1;
    QWidget* SSPanel2;

  protected:
    void paintEvent(QPaintEvent*) override;
};
