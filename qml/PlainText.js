.pragma library
// Text from a peer or an operator that joins rich text: escaped, so that it shows as written and never as markup.

function escaped(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}
