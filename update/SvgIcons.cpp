#include "update/SvgIcons.h"

namespace svgicons {

QByteArray updateBadge()
{
    // Outline band 83 wide, outer corner radius 187 (inner 104); the top edge
    // stops at x 510 and the right edge begins at y 593, leaving the corner
    // open for the dot (centre 773,273, radius 202).
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"300\" height=\"300\" "
        "viewBox=\"0 0 1024 1024\">"
        "<path fill=\"#056CBB\" d=\""
        "M510 74H187A187 187 0 0 0 0 261V800A187 187 0 0 0 187 987H725A187 187 0 0 0 912 800V593"
        "H829V800A104 104 0 0 1 725 904H187A104 104 0 0 1 83 800V261A104 104 0 0 1 187 157H510Z\"/>"
        "<path fill=\"#E50000\" d=\"M571 273A202 202 0 1 0 975 273A202 202 0 1 0 571 273Z\"/>"
        "</svg>");
}

QByteArray versionIcon()
{
    // Bookmark: outer x 50..974, y 0..1017, notch up to y 869; band 74 wide.
    static const char bookmark[] =
        "M50 0H974V1017L512 869L50 1017Z"
        "M124 74V916L512 791L900 916V74Z";
    return QByteArrayLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"200\" height=\"200\" "
               "viewBox=\"0 0 1024 1024\">"
               "<path fill=\"#FFFFFF\" fill-rule=\"evenodd\" d=\"")
        + bookmark
        + QByteArrayLiteral("\"/><path fill=\"#1E88E5\" fill-rule=\"evenodd\" d=\"") + bookmark
        + QByteArrayLiteral(
               "\"/>"
               // the bar
               "<path fill=\"#1E88E5\" d=\"M188 157H410V231H188Z\"/>"
               // the letter N
               "<path fill=\"#1E88E5\" d=\"M297 601V375H349L420 517V375H472V601H420L349 459V601Z\"/>"
               "</svg>");
}

QByteArray documentIcon()
{
    // Sheet x 43..981 over the full height, corner radius 128; the cut-outs
    // run the other way round, so they stay empty under either fill rule.
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"200\" height=\"200\" "
        "viewBox=\"0 0 1024 1024\">"
        "<path fill=\"#008df0\" fill-rule=\"evenodd\" d=\""
        "M171 0H853A128 128 0 0 1 981 128V896A128 128 0 0 1 853 1024H171A128 128 0 0 1 43 896V128"
        "A128 128 0 0 1 171 0Z"
        // bookmark tab, V notch at its bottom
        "M256 128V435L405 362L555 435V128Z"
        // two bars with round ends
        "M298.5 555A42.5 42.5 0 0 0 298.5 640H640.5A42.5 42.5 0 0 0 640.5 555Z"
        "M299 725A43 43 0 0 0 299 811H640A43 43 0 0 0 640 725Z\"/>"
        "</svg>");
}

} // namespace svgicons
