# Firefox ESR started with a fresh profile on the local page, until the page's fields are on
# the accessibility bus: a test of its own, since a loaded 2-core machine takes well over 30 s
# for it. The Firefox scenarios after it use this window (each starts Firefox itself when run
# alone).
start_firefox
