# shellcheck shell=sh
# Sourced. Certificates for the loopback test server's web server (the
# reCAPTCHA test script over TLS), from an authority made on the spot, and a
# user certificate database that trusts only that authority.

# make_loopback_certs <folder> <authority name>: writes ca.pem, web.pem and
# web.key (for 127.0.0.1) into the folder; the authority's key is removed.
make_loopback_certs() {
  certs_dir="$1"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -keyout "$certs_dir/ca.key" -out "$certs_dir/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$certs_dir/web.key" -out "$certs_dir/web.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$certs_dir/web.ext"
  openssl x509 -req -in "$certs_dir/web.csr" -CA "$certs_dir/ca.pem" -CAkey "$certs_dir/ca.key" \
    -CAcreateserial -days 2 -extfile "$certs_dir/web.ext" -out "$certs_dir/web.pem" 2>/dev/null
  rm -f "$certs_dir/ca.key" "$certs_dir/web.csr" "$certs_dir/web.ext" "$certs_dir/ca.srl"
}

# trust_loopback_authority <home> <ca.pem> <name>: a certificate database in
# <home>/.pki/nssdb, which the program's web views read, trusting the authority.
trust_loopback_authority() {
  mkdir -p "$1/.pki/nssdb"
  certutil -N -d "sql:$1/.pki/nssdb" --empty-password
  certutil -A -d "sql:$1/.pki/nssdb" -n "$3" -t "C,," -i "$2"
}
