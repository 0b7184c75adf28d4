#pragma once

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

// What Qt shows for a text given to a tool tip or to a label in its
// automatic format: text that looks like HTML is rendered as rich text
// (and its images are loaded), anything else is shown as it is.
struct ShownText
{
    QString text; // what the user reads
    int loads = 0; // resources (images of <img>) the rendering asked for
};

inline ShownText shownAsQtShows(const QString &given)
{
    if (!Qt::mightBeRichText(given))
        return {given, 0};
    class Counting : public QTextDocument
    {
    public:
        int loads = 0;

    protected:
        QVariant loadResource(int type, const QUrl &name) override
        {
            ++loads;
            return QTextDocument::loadResource(type, name);
        }
    } document;
    document.setHtml(given);
    document.size(); // laid out: this is when images load
    return {document.toPlainText(), document.loads};
}
