# Environment every Wine process of the tests runs with (sourced by the fixture scripts).
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8   # ANSI code page 932
export WINEDEBUG=-all
# No Mono/Gecko installer on the invisible display, no menu entries in $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
