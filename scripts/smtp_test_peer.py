#!/usr/bin/python3
"""A small SMTP server for the mail tests: listens on 127.0.0.1:<port>, writes
every accepted message to <folder>/<n>.eml (the raw DATA bytes) and
<folder>/<n>.env (MAIL FROM, RCPT TO and the login used, one per line),
refuses recipients whose local part starts with "refuse", and accepts the
login <account>/<password> when those are given. With a fifth argument, a
folder holding cert.pem and key.pem, it offers STARTTLS and takes a login only
after it. Prints READY when listening and stops when its standard input
closes."""
import os
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, folder):
        self.folder = folder
        # A server restarted on the same folder numbers on after what it kept.
        self.count = len([f for f in os.listdir(folder) if f.endswith(".eml")])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else ""
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + ",".join(envelope.rcpt_tos) + "\n" + login + "\n")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted"


def main():
    port = int(sys.argv[1])
    folder = sys.argv[2]
    account = sys.argv[3] if len(sys.argv) > 3 else None
    password = sys.argv[4] if len(sys.argv) > 4 else None
    tls_folder = sys.argv[5] if len(sys.argv) > 5 else None
    tls = {}
    if tls_folder:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.path.join(tls_folder, "cert.pem"), os.path.join(tls_folder, "key.pem"))
        tls = {"tls_context": context, "require_starttls": True}

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and account is not None
              and auth_data.login.decode() == account and auth_data.password.decode() == password)
        return AuthResult(success=ok, auth_data=auth_data if ok else None)

    controller = Controller(Handler(folder), hostname="127.0.0.1", port=port,
                            authenticator=authenticator, auth_require_tls=bool(tls_folder),
                            decode_data=False, **tls)
    controller.start()
    print("READY", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
