#pragma once
// The splash window shown while the program starts: title, a red note, the status line and a
// progress bar drawn as a 3D panel filled from the left.
#include <QElapsedTimer>
#include <QLabel>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

// Paints a widget at most once per frame of its screen: a change made within a frame of the last
// paint is painted when that frame is over, with what the widget holds then (several changes
// within one frame are one paint; nobody could see the ones between).
class FramePacer : public QObject {
  public:
    // show: makes the widget's latest state ready and asks for its paint.
    FramePacer(QWidget* widget, std::function<void()> show);
    // The widget's state changed.
    void changed();
    // The widget was painted now.
    void painted();
    // Tests: the length of a frame in milliseconds (0: every change is painted); nullopt goes back
    // to the screen's refresh rate.
    static void setFrameInterval(std::optional<int> ms);
    // The length of a frame on the widget's screen, in milliseconds.
    static int frameMs(const QWidget* widget);

  private:
    QWidget* widget_;
    std::function<void()> show_;
    QElapsedTimer lastPaint_;
    QTimer next_;
};

class ProgressPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    int percent() const { return percent_; }
    void setPercent(int p);

  signals:
    // Every setting of the fill, also one that repeats the value shown.
    void percentSet(int percent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int percent_ = 0;
    FramePacer pacer_;
};

// A label that widens to its text, from its left edge up to the right edge of its window's
// frame; a text longer than that ends in an ellipsis. Texts set in quick turn are painted once per
// frame (see FramePacer): text() is the text set last, which the label shows by the next frame
// (QLabel::text() the one it was last made ready to paint).
class FitLabel : public QLabel {
    Q_OBJECT
  public:
    FitLabel(const QString& text, QWidget* parent);
    void setText(const QString& text);
    QString text() const { return text_; }
    void clear() { setText(QString()); }
    // The width the label needs for a text in its font.
    int textWidth(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

  private:
    void shape(const QString& text);
    // Sizes the label to the text set last and asks for its paint.
    void present();
    QString text_;
    FramePacer pacer_;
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
    // Whether a round of events is due for the splash to show what was set on it: twice a frame
    // (its paints wait for the frame's end in any case). True at most that often.
    bool eventsDue();
    FitLabel* Label1; // status line
    QLabel* Label2;   // program name and version
    FitLabel* Label3; // "Please wait ..." / "Thanks for waiting."
    ProgressPanel* SSPanel1;
    QWidget* SSPanel2;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QElapsedTimer lastEvents_;
};
