#include "engine/cli/options.h"

#include "engine/cli/refuse.h"
#include "engine/job/lengths.h"
#include "engine/job/papersizes.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

[[noreturn]] void refuseValue(const QString &name, const QString &what, const QString &value)
{
    refuse(u"%1 takes %2, not \"%3\""_s.arg(name, what, onOneLine(value)));
}

template <auto field, auto constant>
void set(Job &job, const QString &, const QString &)
{
    job.*field = constant;
}

template <auto field>
void text(Job &job, const QString &, const QString &value)
{
    job.*field = value;
}

template <auto field>
void texts(Job &job, const QString &, const QString &value)
{
    (job.*field).append(value);
}

template <auto field>
void entry(Job &job, const QString &name, const QString &value)
{
    if (value.isEmpty())
        refuse(u"%1 takes a name"_s.arg(name));
    (job.*field).append(value.toLower());
}

/// A whole number in decimal digits.
template <auto field, int least, int most>
void number(Job &job, const QString &name, const QString &value)
{
    bool isNumber = false;
    const int found = value.toInt(&isNumber);
    if (!isNumber || found < least || found > most)
        refuseValue(name, u"a whole number from %1 to %2"_s.arg(least).arg(most), value);
    job.*field = found;
}

template <typename Value>
struct Choice {
    const char *name;
    Value value;
};

template <const auto &choices>
QStringList namesOf()
{
    QStringList names;
    for (const auto &choice : choices)
        names += QLatin1String(choice.name);
    return names;
}

/// One of the names, whatever the case of its letters.
template <auto field, const auto &choices>
void choice(Job &job, const QString &name, const QString &value)
{
    const auto found = std::ranges::find_if(choices, [&](const auto &one) {
        return value.compare(QLatin1String(one.name), Qt::CaseInsensitive) == 0;
    });
    if (found == std::end(choices))
        refuseValue(name, namesOf<choices>().join(" or "_L1), value);
    job.*field = found->value;
}

constexpr Choice<PaperOrientation> orientations[] = {
    {"Landscape", PaperOrientation::Landscape},
    {"Portrait", PaperOrientation::Portrait},
};

void pageSize(Job &job, const QString &name, const QString &value)
{
    job.paper = paperSizeByName(value);
    if (!job.paper)
        job.paper = paperSizeOf(value);
    if (!job.paper)
        refuseValue(
            name,
            u"WIDTHxHEIGHT with a unit of mm, cm, in, pt or px, 10 to 14400 points each, or one of "_s +
                paperSizeNames().join(u' '),
            value);
}

template <auto field>
void file(Job &job, const QString &name, const QString &value)
{
    if (value.isEmpty())
        refuse(u"%1 takes a file"_s.arg(name));
    (job.*field).append({value, {}});
}

void margins(Job &job, const QString &name, const QString &value)
{
    job.margins = marginsOf(value);
    if (!job.margins)
        refuseValue(name, u"one to four lengths with a unit of mm, cm, in, pt or px, as in \"2cm 15mm\""_s,
                    value);
}

void pageRanges(Job &job, const QString &name, const QString &value)
{
    static const QRegularExpression item(u"^([1-9][0-9]{0,5})(?:(-)([1-9][0-9]{0,5})?)?$"_s);
    QStringList ranges;
    for (const QString &range : value.split(u',')) {
        const QRegularExpressionMatch match = item.match(range.trimmed());
        const bool isBackwards =
            match.hasCaptured(3) && match.captured(3).toInt() < match.captured(1).toInt();
        if (!match.hasMatch() || isBackwards)
            refuseValue(name, u"numbers of pages and ranges of them from 1, as in 1-3,7,9-"_s, value);
        ranges += match.captured();
    }
    job.pageRanges = ranges.join(u',');
}

constexpr Choice<bool> media[] = {{"screen", true}, {"print", false}};

void viewport(Job &job, const QString &name, const QString &value)
{
    static const QRegularExpression pattern(u"^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    constexpr int maximum = 16384;
    const QRegularExpressionMatch match = pattern.match(value);
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (!match.hasMatch() || std::max(size.width(), size.height()) > maximum)
        refuseValue(name, u"WIDTHxHEIGHT in CSS pixels, 1 to %1 each"_s.arg(maximum), value);
    job.viewport = size;
}

void header(Job &job, const QString &name, const QString &value)
{
    if (value.startsWith(u'@') && value.size() > 1) {
        job.headerFiles.append({value.mid(1), {}});
        return;
    }
    const std::optional<Header> header = headerOf(value);
    // Not repeated in the message: it may be a secret.
    if (!header)
        refuse(
            u"%1 takes \"Name: value\" on one line, and no header of the connection such as Host; or @FILE"_s
                .arg(name));
    job.headers.append(*header);
}

void userAgent(Job &job, const QString &name, const QString &value)
{
    static const QRegularExpression control(u"[\\x00-\\x1f\\x7f]"_s);
    if (value.trimmed().isEmpty() || value.contains(control))
        refuseValue(name, u"a name on one line"_s, value);
    job.userAgent = value.trimmed();
}

void languages(Job &job, const QString &name, const QString &value)
{
    static const QRegularExpression tag(u"^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"_s);
    job.languages.clear();
    for (const QString &language : value.split(u',')) {
        job.languages += language.trimmed();
        if (!tag.match(job.languages.last()).hasMatch())
            refuseValue(name, u"tags of languages, as in de-AT,de"_s, value);
    }
}

void timeZone(Job &job, const QString &name, const QString &value)
{
    // The toolkit takes more than the browser: offsets, rules, copies of the zones.
    static const QRegularExpression pattern(
        u"^(?!posix/|right/)[A-Za-z][A-Za-z0-9_]*(/[A-Za-z0-9_+-]+)*\\z"_s);
    if (!pattern.match(value).hasMatch() || !QTimeZone(value.toLatin1()).isValid() ||
        !QFileInfo(u"/usr/share/zoneinfo/"_s + value).isFile())
        refuseValue(name, u"the name of a time zone, as in Europe/Vienna"_s, value);
    job.timeZone = value;
}

template <auto field>
void seconds(Job &job, const QString &name, const QString &value)
{
    bool isNumber = false;
    const double found = value.toDouble(&isNumber);
    // Written so that "nan" fails too.
    if (!isNumber || !(found > 0 && found <= 86400))
        refuseValue(name, u"a number of seconds above 0 and up to 86400"_s, value);
    job.*field = std::chrono::milliseconds(static_cast<qint64>(std::ceil(found * 1000)));
}

void proxy(Job &job, const QString &name, const QString &value)
{
    job.proxy = parseProxy(value, name);
}

constexpr auto table = std::to_array<Option>({
    {
        .group = OptionGroup::Input,
        .name = "--input-list",
        .value = "FILE",
        .help = "read further inputs from FILE, one a line",
        .details =
            "Reads further inputs from FILE, one a line, or from standard input if FILE is `-`. They come "
            "after those of the command line, and all become [one PDF](#several-inputs-one-pdf). Blanks "
            "around a line do not count, nor do empty lines and those that begin with `#`. Relative paths "
            "start from the working folder.",
        .example = "--input-list chapters.txt book.pdf",
        .apply = texts<&Job::inputLists>,
        .isFile = true,
        .isForWhole = true,
        .isRepeatable = true,
    },
    {
        .group = OptionGroup::Input,
        .name = "--base-url",
        .value = "PLACE",
        .help = "with - as INPUT: the address or folder to take it from",
        .details =
            "With `-` as INPUT: the address, or the path of a file or folder, where the document counts as "
            "being. Relative addresses in it start from there. See [standard "
            "input](#standard-input). Default: the working folder.",
        .example = "--base-url http://www.example.com/ - a.pdf",
        .apply = text<&Job::baseUrl>,
    },

    {
        .group = OptionGroup::Page,
        .name = "--page-size",
        .value = "NAME",
        .help =
            "paper size: A0 to A9, B0 to B10, C5E, Comm10E, DLE, Executive, Folio, Ledger, Legal, Letter or "
            "Tabloid, or as in 210x297mm (cm, in, pt, px)",
        .details =
            "The paper size: `A0` to `A9`, `B0` to `B10`, `C5E`, `Comm10E`, `DLE`, `Executive`, `Folio`, "
            "`Ledger`, `Legal`, `Letter` or `Tabloid`, or width and height as in `210x297mm`, with the units "
            "`mm`, `cm`, `in`, `pt` and `px`, up to 14,400 points (5.08 m). The page is laid out for it, "
            "also when its own style "
            "asks for another size. Default: the size that the page asks for; without one, `A4`, or `Letter` "
            "where the locale measures in inches.",
        .example = "--page-size A5 a.html a.pdf",
        .apply = pageSize,
        .choices = paperSizeNames,
    },
    {
        .group = OptionGroup::Page,
        .name = "--orientation",
        .value = "WORD",
        .help = "turn the paper: Landscape or Portrait",
        .details =
            "`Landscape` or `Portrait`: turns the paper, also that of a page whose own style asks for the "
            "other. The page is laid out for it.",
        .example = "--orientation Landscape a.html a.pdf",
        .apply = choice<&Job::orientation, orientations>,
        .choices = namesOf<orientations>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--margin",
        .value = "LENGTHS",
        .help = "margins: one to four lengths, as in CSS",
        .details =
            "The margins: one to four lengths as in CSS, with the units `mm`, `cm`, `in`, `pt` and `px`. "
            "The page is laid out with them, also when its own style asks for others. Default: the "
            "margins that the page asks for; without any, 10 mm, or a third of a shorter paper's side.",
        .example = "--margin \"2cm 15mm\" a.html a.pdf",
        .apply = margins,
    },
    {
        .group = OptionGroup::Page,
        .name = "--single-page",
        .help = "one page as tall as the content",
        .details =
            "One page that is as wide as the paper and as tall as the content. Above 14,400 points (5.08 m) "
            "its unit is several points (UserUnit), up to 144,000 points; what is longer goes on on "
            "further pages.",
        .example = "--single-page www.example.com a.pdf",
        .apply = set<&Job::singlePage, true>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--stylesheet",
        .value = "FILE",
        .help = "add style rules from FILE after the page's own",
        .details = "Adds the rules of this CSS file after the page's own, in the page and its frames, also "
                   "where the page's own policy forbids styles. They follow the rules of CSS: of two that "
                   "are as specific the later one holds, and one of the page that is `!important` does, "
                   "unless that in the file is so, too. Relative addresses in it start from the page's. See "
                   "the [recipes](recipes.md).",
        .example = "--stylesheet a.css a.html a.pdf",
        .apply = file<&Job::styleSheets>,
        .isFile = true,
        .isRepeatable = true,
    },
    {
        .group = OptionGroup::Page,
        .name = "--script",
        .value = "FILE",
        .help = "run JavaScript from FILE when the page is loaded",
        .details = "Runs this JavaScript file in the page, once, when the page has come to rest, also where "
                   "the page's own policy forbids scripts, and with `--disable-javascript`, where no timers "
                   "run. It may use `await`; the promise that it ends with is waited for, until "
                   "`--timeout`, and then what the script has set going. If it throws, the job fails with "
                   "exit code 1. Several files are run one after the other.",
        .example = "--script a.js a.html a.pdf",
        .apply = file<&Job::scripts>,
        .isFile = true,
        .isRepeatable = true,
    },
    {
        .group = OptionGroup::Page,
        .name = "--media",
        .value = "TYPE",
        .help = "lay the page out for print (default) or screen",
        .details =
            "`screen` or `print`: which of the page's styles hold, those for screens or those for paper. "
            "Default: `print`.",
        .example = "--media screen a.html a.pdf",
        .apply = choice<&Job::screenMedia, media>,
        .choices = namesOf<media>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--viewport",
        .value = "WIDTHxHEIGHT",
        .help = "size of the window that the page is loaded in",
        .details =
            "The size of the window that the page is loaded in, in CSS pixels, 1 to 16384 each: what its "
            "scripts measure, and what they and the choice of images go by. On paper the page is laid "
            "out as wide as the text there all the same. Default: the size of the text on paper.",
        .example = "--viewport 1280x800 www.example.com a.pdf",
        .apply = viewport,
    },
    {
        .group = OptionGroup::Page,
        .name = "--minimum-font-size",
        .value = "N",
        .help = "enlarge text that is smaller than N points",
        .details = "Text that would be smaller than N points on paper is enlarged to N points, 1 to 1000.",
        .example = "--minimum-font-size 12 a.html a.pdf",
        .apply = number<&Job::minimumFontSize, 1, 1000>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--no-background",
        .help = "omit background colours and images",
        .details = "Omits the page's background colours and background images.",
        .example = "--no-background a.html a.pdf",
        .apply = set<&Job::background, false>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--no-images",
        .help = "omit images",
        .details = "Omits images.",
        .example = "--no-images a.html a.pdf",
        .apply = set<&Job::images, false>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--wait-for",
        .value = "SELECTOR",
        .help = "wait until an element can be seen",
        .details = "Waits until an element that this CSS selector names is there and can be seen. That is "
                   "waited for in real "
                   "time, until `--timeout`.",
        .example = "--wait-for \"#chart svg\" www.example.com a.pdf",
        .apply = text<&Job::awaitedElement>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--wait-for-expression",
        .value = "JS",
        .help = "wait until an expression in JavaScript is true",
        .details =
            "Waits until this expression in JavaScript is true in the page, or the promise that it is comes "
            "to "
            "something true. It may fail meanwhile. That is waited for in real time, until `--timeout`.",
        .example = "--wait-for-expression window.finished www.example.com a.pdf",
        .apply = text<&Job::awaitedExpression>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--wait",
        .value = "SECONDS",
        .help = "wait so long after the page is loaded",
        .details = "Waits for so many seconds of real time after the page is loaded, a number up to 86400.",
        .example = "--wait 2.5 www.example.com a.pdf",
        .apply = seconds<&Job::awaitedTime>,
    },
    {
        .group = OptionGroup::Page,
        .name = "--disable-javascript",
        .help = "run none of the page's scripts",
        .details = "Runs none of the page's scripts.",
        .example = "--disable-javascript a.html a.pdf",
        .apply = set<&Job::javaScript, false>,
    },

    {
        .group = OptionGroup::Document,
        .name = "--title",
        .value = "TEXT",
        .help = "document title, instead of the page's own",
        .details = "The document title, instead of the page's own.",
        .example = "--title \"Second draft\" a.html a.pdf",
        .apply = text<&Job::title>,
        .isForWhole = true,
    },
    {
        .group = OptionGroup::Document,
        .name = "--pages",
        .value = "RANGES",
        .help = "print these pages only: as in 1-3,7,9-",
        .details =
            "Prints these pages of the document only: numbers and ranges, such as `1-3,7,9-`, in the "
            "document's order, each once. Page numbers on them stay, and bookmarks and links to other pages "
            "are left out. Numbers beyond the end are ignored, but a document that has none of the "
            "pages fails.",
        .example = "--pages 1-3,7,9- a.html a.pdf",
        .apply = pageRanges,
    },
    {
        .group = OptionGroup::Document,
        .name = "--copies",
        .value = "N",
        .help = "repeat the pages N times, collated",
        .details =
            "Repeats the pages N times, 1 to 1000, collated. The file hardly grows: by 1 kB for three copies "
            "of `samples/article.html`.",
        .example = "--copies 3 a.html a.pdf",
        .apply = number<&Job::copies, 1, 1000>,
        .isForWhole = true,
    },
    {
        .group = OptionGroup::Document,
        .name = "--grayscale",
        .help = "convert all colours to gray",
        .details =
            "No colour is left in the file. Text stays text, and vector graphics stay vector graphics.",
        .example = "--grayscale a.html a.pdf",
        .apply = set<&Job::grayscale, true>,
    },
    {
        .group = OptionGroup::Document,
        .name = "--lowquality",
        .help = "smallest file: images of at most 96 dpi, no tags",
        .details =
            "The smallest file: images of at most 96 dots per inch, strongly compressed, and no tags for "
            "screen readers.",
        .example = "--lowquality a.html a.pdf",
        .apply = set<&Job::lowQuality, true>,
    },
    {
        .group = OptionGroup::Document,
        .name = "--disable-external-links",
        .help = "remove links that lead out of the document",
        .details = "Removes links that lead out of the document. Links within it stay.",
        .example = "--disable-external-links a.html a.pdf",
        .apply = set<&Job::externalLinks, false>,
        .isForWhole = true,
    },

    {
        .group = OptionGroup::Network,
        .name = "--username",
        .value = "NAME",
        .help = "user name for the page's server",
        .details =
            "The user name for HTTP authentication (Basic, Digest). It is sent to the page's server, and to "
            "no other.",
        .example = "--username ann --password secret http://www.example.com/ a.pdf",
        .apply = text<&Job::userName>,
        .isSecret = true,
        .variable = "QUIRELLE_USERNAME",
    },
    {
        .group = OptionGroup::Network,
        .name = "--password",
        .value = "TEXT",
        .help = "password for the page's server",
        .details = "The password that goes with it. For a moment lists of processes show it.",
        .example = "--username ann --password secret http://www.example.com/ a.pdf",
        .apply = text<&Job::password>,
        .isSecret = true,
        .variable = "QUIRELLE_PASSWORD",
    },
    {
        .group = OptionGroup::Network,
        .name = "-p",
        .value = "PROXY",
        .help = "proxy: [http|https|socks5://][user:password@]host[:port]",
        .details =
            "The [proxy](guide.md#proxy) for everything but files: `[user:password@]host[:port]`, with "
            "`http://` (the default), `https://` or `socks5://` before it. A SOCKS proxy takes no user name "
            "and password.",
        .example = "-p http://ann:secret@proxyhost:8080 www.example.com a.pdf",
        .apply = proxy,
        .isSecret = true,
        .variable = "QUIRELLE_PROXY",
    },
    {
        .group = OptionGroup::Network,
        .name = "--header",
        .value = "HEADER",
        .help = "\"Name: value\" to send to the page's server; or @FILE",
        .details =
            "Sends this header, `Name: value`, with each request that the page makes to its own server, "
            "and to no other. `@FILE` reads headers from a file, one a line, for secrets: for a moment "
            "lists of processes show arguments.",
        .example = "--header \"Authorization: Bearer secret\" www.example.com a.pdf",
        .apply = header,
        .isRepeatable = true,
        .isSecret = true,
    },
    {
        .group = OptionGroup::Network,
        .name = "--cookie-jar",
        .value = "FILE",
        .help = "send the cookies in FILE to the page's server",
        .details =
            "Gives the browser the cookies in this file, as `curl --cookie-jar` writes it: those for the "
            "page's server, and that server alone gets them. The file is not changed.",
        .example = "--cookie-jar cookies.txt www.example.com a.pdf",
        .apply = file<&Job::cookieJars>,
        .isFile = true,
        .isRepeatable = true,
    },
    {
        .group = OptionGroup::Network,
        .name = "--header-everywhere",
        .help = "send headers and cookies to other servers, too",
        .details =
            "Sends the headers to every server that the page loads something from, and cookies to every "
            "server that they are for. Other servers may be anybody's.",
        .example = "--header \"X-Trace: 1\" --header-everywhere www.example.com a.pdf",
        .apply = set<&Job::headersEverywhere, true>,
    },
    {
        .group = OptionGroup::Network,
        .name = "--user-agent",
        .value = "TEXT",
        .help = "what the browser calls itself",
        .details = "What the browser calls itself, to servers and to scripts.",
        .example = "--user-agent \"Example/1.0\" www.example.com a.pdf",
        .apply = userAgent,
    },
    {
        .group = OptionGroup::Network,
        .name = "--language",
        .value = "TAGS",
        .help = "languages to ask servers for: as in de-AT,de",
        .details =
            "The languages that servers are asked for and scripts are told of, the preferred one first, as "
            "in `de-AT,de`. Dates and numbers that scripts write are in the first.",
        .example = "--language de-AT,de www.example.com a.pdf",
        .apply = languages,
    },
    {
        .group = OptionGroup::Network,
        .name = "--time-zone",
        .value = "NAME",
        .help = "time zone of the page: as in Europe/Vienna",
        .details =
            "The time zone that the page's scripts reckon with, such as `Europe/Vienna` or `UTC`. Default: "
            "that of the machine.",
        .example = "--time-zone Europe/Vienna www.example.com a.pdf",
        .apply = timeZone,
    },
    {
        .group = OptionGroup::Network,
        .name = "--block-private-addresses",
        .help = "reach the public Internet only",
        .details =
            "Reaches the public Internet only: no files, and no servers of this machine and its network, "
            "neither for the page nor for anything that it loads. See "
            "[security](security.md#addresses-from-outside).",
        .example = "--block-private-addresses www.example.com a.pdf",
        .apply = set<&Job::blockPrivateAddresses, true>,
    },

    {
        .group = OptionGroup::Limits,
        .name = "--timeout",
        .value = "SECONDS",
        .help = "fail if the job takes longer (default 60)",
        .details = "Fails if the job takes longer than SECONDS, a number up to 86400 such as `300` or `2.5`. "
                   "Default: 60.",
        .example = "--timeout 300 www.example.com a.pdf",
        .apply = seconds<&Job::timeout>,
    },
    {
        .group = OptionGroup::Limits,
        .name = "--max-wait",
        .value = "SECONDS",
        .help = "print the page as it is after SECONDS (default 30)",
        .details = "Prints the page as it is when it is not whole after SECONDS, a number up to 86400 such "
                   "as `5` or "
                   "`0.5`: a request has no end, or a script. Default: 30.",
        .example = "--max-wait 5 www.example.com a.pdf",
        .apply = seconds<&Job::maximumWait>,
    },
    {
        .group = OptionGroup::Limits,
        .name = "--max-memory",
        .value = "N",
        .help = "fail if the page uses more than N MiB",
        .details =
            "Fails if a renderer of the page uses more than N MiB of memory, 1 to 1048576. Where the "
            "page has "
            "several renderers, each may use N MiB. Default: half of the machine's memory, 2048 at least.",
        .example = "--max-memory 500 www.example.com a.pdf",
        .apply = number<&Job::maximumMemory, 1, 1048576>,
    },
    {
        .group = OptionGroup::Limits,
        .name = "--max-output",
        .value = "N",
        .help = "fail if the PDF is larger than N MiB (default 1024)",
        .details = "Fails if the PDF is larger than N MiB, 1 to 4095. Default: 1024.",
        .example = "--max-output 20 www.example.com a.pdf",
        .apply = number<&Job::maximumOutput, 1, 4095>,
    },

    {
        .group = OptionGroup::Warnings,
        .name = "--quiet",
        .help = "warnings go to the log only",
        .details = "Writes [warnings](#warnings) to the log only, not to standard error.",
        .example = "--quiet a.html a.pdf",
        .apply = set<&Job::quiet, true>,
    },
    {
        .group = OptionGroup::Warnings,
        .name = "--strict",
        .help = "fail instead of writing a PDF with warnings",
        .details = "Fails, with exit code 7, where there would be a [warning](#warnings): no PDF is written.",
        .example = "--strict a.html a.pdf",
        .apply = set<&Job::strict, true>,
    },
    {
        .group = OptionGroup::Warnings,
        .name = "--strict-ignore",
        .value = "HOST",
        .help = "requests to HOST may fail without a warning",
        .details = "Requests to this host, such as `ads.example.com`, may fail: there is no warning of them.",
        .example = "--strict --strict-ignore ads.example.com www.example.com a.pdf",
        .apply = entry<&Job::ignoredHosts>,
        .isRepeatable = true,
    },
    {
        .group = OptionGroup::Warnings,
        .name = "--report",
        .value = "FILE",
        .help = "write what became of the job to FILE, as JSON",
        .details = "Writes what became of the job to FILE, as [one JSON object](#the-report); `-` for "
                   "standard error. Also "
                   "when the job fails.",
        .example = "--report a.json a.html a.pdf",
        .apply = text<&Job::report>,
        .isFile = true,
    },

    {
        .group = OptionGroup::Program,
        .name = "--help",
        .help = "print this summary",
        .details = "Prints a summary of the options.",
        .example = "--help",
        .answer = Answer::Help,
    },
    {
        .group = OptionGroup::Program,
        .name = "--version",
        .help = "print the version",
        .details = "Prints the version.",
        .example = "--version",
        .answer = Answer::Version,
    },
    {
        .group = OptionGroup::Program,
        .name = "--check",
        .help = "print what is installed, and what is missing",
        .details =
            "Converts a small document, and prints what conversions depend on: browser, sandbox, fonts for "
            "the common scripts, languages with hyphens, server, log, the window's settings; and what to "
            "install where something is missing. [The exit code](#exit-codes) is that of the conversion.",
        .example = "--check",
        .answer = Answer::Check,
    },
});

} // namespace

std::span<const Option> allOptions()
{
    return table;
}

const Option *findOption(const QString &name)
{
    const auto found =
        std::ranges::find_if(table, [&](const Option &option) { return name == QLatin1String(option.name); });
    return found != table.end() ? &*found : nullptr;
}

QString titleOf(OptionGroup group)
{
    switch (group) {
    case OptionGroup::Input:
        return u"Input"_s;
    case OptionGroup::Page:
        return u"Page"_s;
    case OptionGroup::Document:
        return u"Document"_s;
    case OptionGroup::Network:
        return u"Network"_s;
    case OptionGroup::Limits:
        return u"Limits"_s;
    case OptionGroup::Warnings:
        return u"Warnings"_s;
    case OptionGroup::Program:
        return u"Program"_s;
    }
    return {};
}

QString signatureOf(const Option &option)
{
    const QLatin1String name(option.name);
    return option.value ? name + u' ' + QLatin1String(option.value) : QString(name);
}
