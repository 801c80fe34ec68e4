// make_pdf IN.md OUT.pdf: typesets a Markdown text as an A4 PDF. The build uses it to turn the
// user documentation in this folder into the PDFs the Help menu opens.

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

namespace {

// The first line's heading, without its '#' marks.
QString titleOf(const QString& markdown) {
    QString first = markdown.section(QLatin1Char('\n'), 0, 0);
    while (first.startsWith(QLatin1Char('#'))) {
        first.remove(0, 1);
    }
    return first.trimmed();
}

void typeset(const QString& markdown, QIODevice& out) {
    QPdfWriter writer(&out);
    writer.setTitle(titleOf(markdown));
    writer.setCreator(QStringLiteral("Vantorell Configuration Tool"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);

    // Printing an unpaginated document adds a 2 cm margin and page numbers of its own.
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    document.print(&writer);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.md OUT.pdf\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (out.open(QIODevice::WriteOnly)) {
        typeset(markdown, out);
        if (out.commit()) {
            return 0;
        }
    }
    std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(out.errorString()));
    return 1;
}
