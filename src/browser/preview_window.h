#pragma once
// The floating preview (Form_3CGBR): L, M and S of the portrait under the pointer with its CG
// number and name, translucent, following the pointer.

#include <QImage>
#include <QWidget>

#include <array>

namespace kao::browser {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // "CG:" followed by the number and the cell's label, without blanks.
    static QString CgLabel(int cg, const QString& name);

    void setPortrait(const std::array<QImage, 3>& pictures, const QString& label);
    const QString& label() const { return label_; }
    const std::array<QImage, 3>& pictures() const { return pictures_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background_;
    std::array<QImage, 3> pictures_;
    QString label_;
};

}  // namespace kao::browser
