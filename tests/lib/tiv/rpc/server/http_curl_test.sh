#!/usr/bin/env bash
# What a real HTTP client receives from the server's port: runs curl -i against the test server and compares
# every reply byte by byte with the reply written out below.
# Usage: http_curl_test.sh <httptestserver>
set -uo pipefail
server=$1
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }

output=$(mktemp)
"$server" >"$output" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -f "$output"' EXIT
for _ in $(seq 100); do
  [ -s "$output" ] && break
  sleep 0.1
done
port=$(head -n 1 "$output")
[ -n "$port" ] || { echo "FAIL: the test server did not start"; exit 1; }

failures=0

# fetch <curl arguments...>: the raw reply; the trailing "." keeps the final line ends of the page.
fetch() {
  curl --silent --include --max-time 10 "$@"
  printf .
}

# check <name> <expected> <actual>
check() {
  if [ "$2" == "$3" ]; then
    echo "PASS: $1"
  else
    echo "FAIL: $1"
    diff <(printf '%s' "$2" | od -c) <(printf '%s' "$3" | od -c) | head -n 40
    failures=$((failures + 1))
  fi
}

# status_page <title> <heading> <message> <address>
status_page() {
  printf '%s\n' \
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">' \
    '<html>' \
    '  <head>' \
    "    <title>$1</title>" \
    '    <meta http-equiv="Content-Type" content="text/html; charset=UTF-8">' \
    '  </head>' \
    '  <body>' \
    "    <h1>$2</h1>" \
    "    <p>$3</p>" \
    '    <hr>' \
    "    <address>TIV RPC Server at $4</address>" \
    '  </body>' \
    '</html>'
}

# reply <status line> <header lines without length and connection> <connection lines> <page>
reply() {
  printf '%s\r\n%sServer: TIV RPC Server 100\r\nContent-Length: %s\r\n%s\r\n%s.' "$1" "$2" "${#4}" "$3" "$4"
}

html=$'Content-Type: text/html; charset=UTF-8\r\n'
base="http://127.0.0.1:$port"
address="127.0.0.1 Port $port"

page=$(printf 'Hello, curl!\n.')
page=${page%.}
check "200 with content type" \
  "$(reply 'HTTP/1.1 200 OK' $'Content-Type: text/plain; charset=UTF-8\r\n' '' "$page")" \
  "$(fetch "$base/hello")"

page=$(status_page '404 Not Found' 'Not Found' 'The requested URL /missing was not found on this server.' "$address"; printf .)
page=${page%.}
check "404" "$(reply 'HTTP/1.1 404 Not Found' "$html" '' "$page")" "$(fetch "$base/missing")"

page=$(status_page '301 Moved Permanently' 'Moved Permanently' \
  "The document has moved <a href=\"$base/hello\">here</a>." "$address"; printf .)
page=${page%.}
check "301 with the Location rule" \
  "$(reply 'HTTP/1.1 301 Moved Permanently' "Location: $base/hello"$'\r\n'"$html" '' "$page")" \
  "$(fetch "$base/old")"

page=$(status_page '400 Bad Request' 'Bad Request' \
  'Your browser sent a request that this server could not understand.' "$address"; printf .)
page=${page%.}
check "400" "$(reply 'HTTP/1.1 400 Bad Request' "$html" $'Connection: close\r\n' "$page")" \
  "$(fetch --header 'Connection: close' "$base/fail")"

page=$(status_page '404 Not Found' 'Not Found' \
  'The requested URL /&lt;script&gt;alert(1)&lt;/script&gt; was not found on this server.' "$address"; printf .)
page=${page%.}
check "script in the path is escaped" "$(reply 'HTTP/1.1 404 Not Found' "$html" '' "$page")" \
  "$(fetch "$base/%3Cscript%3Ealert(1)%3C/script%3E")"

page=$(status_page '404 Not Found' 'Not Found' 'The requested URL /%1%2 was not found on this server.' "$address"; printf .)
page=${page%.}
check "placeholders in the path are kept" "$(reply 'HTTP/1.1 404 Not Found' "$html" '' "$page")" \
  "$(fetch "$base/%251%252")"

# One connection, two requests: both answered with keep-alive, so curl sends the second on the same one.
page=$(printf 'Hello, curl!\n.')
page=${page%.}
one=$(reply 'HTTP/1.1 200 OK' $'Content-Type: text/plain; charset=UTF-8\r\n' \
  $'Keep-Alive: timeout=20, max=10\r\nConnection: Keep-Alive\r\n' "$page")
check "keep-alive" "${one%.}$one" "$(fetch --header 'Connection: keep-alive' "$base/hello" "$base/hello")"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
