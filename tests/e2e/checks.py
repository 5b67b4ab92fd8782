"""What the end-to-end scripts share: a failed check and its exception."""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
