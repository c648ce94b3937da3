# What Doxygen reads of a header: its // comments as /// ones (one after code as ///<), with
# backslashes and <tags> shown as written; lines indented four more, code, kept as they are.
# The comment that opens a header, after its #pragma once, is the file's. Lines stay where
# they are, for Doxygen's line numbers.
NR == 1 && /^#pragma once[ \t]*$/ { print "/// \\file"; next }
function shown(text,    out, i, c) {
    if (text ~ /^    /) return text
    out = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\\" || (c == "<" && substr(text, i + 1, 1) ~ /[A-Za-z]/)) out = out "\\"
        out = out c
    }
    return out
}
match($0, /^[ \t]*\/\/( |$)/) {
    lead = substr($0, 1, RLENGTH)
    sub(/\/\//, "///", lead)
    print lead shown(substr($0, RLENGTH + 1))
    next
}
match($0, /[;,{][ \t]*\/\/ /) {
    print substr($0, 1, RSTART) " ///< " shown(substr($0, RSTART + RLENGTH))
    next
}
{ print }
