import QtQuick 2.15
import QtTest 1.2
import tiv.appsettings 1.0

// The help button of the main toolbar: the page of the chosen language, which the build puts beside the console's
// executable with its pictures, opened through the desktop.
WindowTestCase {
    id: testCase
    name: "Help"

    function cleanup() {
        AppSettings.language = "en"
        desktop.clear()
    }

    function test_helpButtonOpensThePageOfTheLanguage_data() {
        return [
            { tag: "en", language: "en", page: "en" },
            { tag: "de", language: "de", page: "de" },
            { tag: "a language without pages opens en", language: "fr", page: "en" },
            { tag: "a path in the setting opens en", language: "../../etc", page: "en" }
        ]
    }

    function test_helpButtonOpensThePageOfTheLanguage(data) {
        AppSettings.language = data.language
        clickItem(item("helpButton"))
        compare(desktop.openedUrls(), ["file://" + desktop.programDir + "/help/" + data.page + "/index.html"])
        // The console's own copy, where the same rule finds it beside the executable.
        var page = desktop.consoleDir + "/help/" + data.page + "/index.html"
        verify(desktop.exists(page), page)
        compare(desktop.missingPictures(page), [])
    }
}
