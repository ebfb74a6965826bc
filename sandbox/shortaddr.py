"""The short-address service: GET /<name> answers the address, GET /<address> its short name,
both as plain text; an unknown name or address answers the empty text."""

from urllib.parse import unquote

from .httpbase import Handler, text_reply


class ShortAddressHandler(Handler):
    def route(self, request):
        if request.method != "GET":
            return text_reply("", 405)
        segment = unquote(request.path[1:], errors="replace")
        world = self.server.context["sandbox"].world
        with world.lock:
            return text_reply(lookup(world.short_names, segment))


def lookup(names, text):
    for name, address in names.items():
        if address == text:
            return name
    return names.get(text.lower(), "")
